#include "engine/EncoderArguments.h"
#include "engine/OutputMark.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>

namespace tarnick {
namespace {

// The streams that go into the output: the picture and, unless left out,
// the sound; no subtitles or data.
void MapStreams(std::vector<std::string>& a, const SourceProbe& probe, bool withSound) {
  if (probe.VideoStream >= 0) a.insert(a.end(), {"-map", "0:" + std::to_string(probe.VideoStream)});
  if (withSound && probe.AudioStream >= 0)
    a.insert(a.end(), {"-map", "0:" + std::to_string(probe.AudioStream)});
}

// Where the encoder writes: the held file, else the output's name.
std::string OutputWord(const EncoderRun& run) {
  if (run.OutputDescriptor >= 0) return "/dev/fd/" + std::to_string(run.OutputDescriptor);
  return AbsoluteForEncoder(run.Output);
}

std::vector<std::string> ConversionArguments(const EncoderRun& run, const EncoderList& encoders,
                                             const RunPlaces& places) {
  const ConversionSettings& s = run.Settings;
  const bool twoPass = run.Passes == 2;
  const bool firstOfTwo = twoPass && run.Pass == 1;
  const VideoEncoderRow& encoder = RunningEncoderOf(s.Codec, encoders);
  const ContainerRow& container = OutputContainer();
  const Rational frameRate = OutputFrameRate(s.FrameRate, run.Probe);
  const PictureSize frame = FrameOf(s);
  const VideoRateRun rate{static_cast<long long>(s.VideoKbps) * 1000, frameRate, frame, run.Pass,
                          run.Passes};

  std::vector<std::string> a{"-i", AbsoluteForEncoder(run.Source)};
  if (!places.ProgressPath.empty())
    a.insert(a.end(), {"-progress", places.ProgressPath, "-nostats"});
  a.push_back("-y");
  // Both passes read the same streams through the same filters: a first
  // pass without its sound saw other frames than the second (a TV
  // recording's sound starts before its picture), and the second failed.
  if (twoPass) a.insert(a.end(), {"-pass", std::to_string(run.Pass)});
  MapStreams(a, run.Probe, true);
  // Chapters would become a text track of their own.
  a.insert(a.end(), {"-map_chapters", "-1"});
  // The rate is changed by the filter: the output "-r" would hold the
  // picture two frames behind the sound.
  a.insert(a.end(),
           {"-flags", "bitexact", "-vf", PictureFilter(run.Probe, frame, &frameRate, s.Stretch)});
  if (run.Probe.AudioStream >= 0) a.insert(a.end(), {"-af", SoundFilter(run.Probe)});
  // A stretched picture is shown in the frame's shape, as the size table
  // says; a fitted one has square pixels.
  if (s.Stretch) {
    const FrameSize shape = s.Frame();
    a.insert(a.end(), {"-aspect", std::to_string(shape.AspectWidth) + ":" +
                                      std::to_string(shape.AspectHeight)});
  }
  a.insert(a.end(),
           {"-vcodec", std::string(encoder.Encoder), "-b:v", encoder.Bitrate(rate), "-acodec",
            std::string(RunningAudioEncoder(encoders)), "-ab", std::to_string(s.AudioKbps) + "k",
            "-ar", std::to_string(NearestAacRate(s.SampleRateHz)), "-pix_fmt", "yuv420p"});
  if (!encoder.Tag.empty()) a.insert(a.end(), {"-vtag", std::string(encoder.Tag)});
  encoder.Arguments(rate, a);
  // The PSP plays stereo AAC; a 5.1 or mono source is mixed to two.
  a.insert(a.end(), {"-ac", "2"});
  // The first of two passes is replaced anyway.
  if (!firstOfTwo)
    for (std::string_view word : container.KeptOutputArguments) a.emplace_back(word);
  // The mark by which a later batch knows this file as its own to replace.
  a.insert(a.end(), {"-metadata",
                     std::string(container.MarkTag) + "=" + OutputMarkText(run.SourceFingerprint)});
  if (twoPass) a.insert(a.end(), {"-passlogfile", places.PassLogPrefix});
  // Through the descriptor the name tells ffmpeg no format.
  if (run.OutputDescriptor >= 0) a.insert(a.end(), {"-f", std::string(container.Name)});
  a.push_back(OutputWord(run));
  return a;
}

// A thumbnail's second this near the end or past it has no picture to
// show.
constexpr double LastPictureMargin = 0.1;

// Seconds as ffmpeg reads them, to the millisecond.
std::string SecondsText(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", std::max(0.0, seconds));
  return text;
}

std::vector<std::string> ThumbnailArguments(const EncoderRun& run) {
  const bool preview = run.Kind == EncoderRunKind::PreviewThumbnail;
  const int second = preview ? PreviewSecond : run.Settings.ThumbnailSecond;
  const PictureSize frame =
      preview ? PictureSize{80, 60} : PictureSize{SideThumbnailWidth, SideThumbnailHeight};
  const std::optional<double> duration = run.Probe.DurationSeconds;
  // A second at or past the end would give no picture: the last second is
  // read instead and its last picture stays.
  const bool pastEnd = duration && *duration > 0 && second >= *duration - LastPictureMargin;
  std::vector<std::string> a{"-i", AbsoluteForEncoder(run.Source)};
  MapStreams(a, run.Probe, false);
  a.insert(a.end(),
           {"-f", "image2", "-ss", pastEnd ? SecondsText(*duration - 1) : std::to_string(second)});
  if (!pastEnd) a.insert(a.end(), {"-vframes", "1"});
  // "-update 1": one picture under its own name (a "%" in it stays a
  // letter), each new one in place of the last. "-y": the run writes into
  // its own work file, made beforehand.
  // Frames at a steady rate from the file's start: the picture seen at the
  // second, also where a variable rate holds a frame for long.
  const Rational steady{30, 1};
  a.insert(a.end(), {"-vf", PictureFilter(run.Probe, frame, &steady, run.Settings.Stretch), "-an",
                     "-update", "1", "-y", OutputWord(run)});
  return a;
}

}  // namespace

PictureSize FrameOf(const ConversionSettings& settings) {
  return {settings.FrameWidth, settings.FrameHeight};
}

PictureSize FitInside(double displayWidth, double displayHeight, PictureSize frame,
                      double frameSampleAspect) {
  if (!(displayWidth > 0) || !(displayHeight > 0)) return frame;
  auto even = [](double v, int most) {
    return std::clamp(static_cast<int>(std::lround(v / 2)) * 2, 2, most);
  };
  const double shape = displayWidth / displayHeight;
  // The frame as shown: its stored width stretched by its pixels' shape.
  const double frameWidth = frame.Width * frameSampleAspect;
  if (shape * frame.Height >= frameWidth)
    return {frame.Width, even(frameWidth / shape, frame.Height)};
  return {even(frame.Height * shape / frameSampleAspect, frame.Width), frame.Height};
}

Rational FrameSampleAspect(PictureSize frame) {
  // A frame of the size table is shown in the table's shape; the PSP's own
  // frames are square to within a pixel or two, the TV frame 720x480 is
  // shown 16:9 by the set.
  const int row = FrameSizeRowOf(frame.Width, frame.Height);
  if (row < 0) return {1, 1};
  const FrameSize& size = FrameSizes[static_cast<std::size_t>(row)];
  const long long num = static_cast<long long>(size.AspectWidth) * size.Height;
  const long long den = static_cast<long long>(size.AspectHeight) * size.Width;
  if (std::abs(static_cast<double>(num) / static_cast<double>(den) - 1) < 0.02) return {1, 1};
  const long long common = std::gcd(num, den);
  return {num / common, den / common};
}

Rational OutputFrameRate(int asked, const SourceProbe& probe) {
  // 30 from a 29.97 source would repeat a frame every 33 seconds.
  if (IsNtscRate(probe.FrameRate)) return Rational{asked * 1000LL, 1001};
  return Rational{asked, 1};
}

namespace {

// Seconds to the microsecond, as a filter reads them.
std::string StartText(const SourceProbe& probe) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", probe.VideoStartSeconds);
  return text;
}

// The matrix's name for swscale.
std::string_view ScaleMatrix(ColourMatrix m) {
  switch (m) {
    case ColourMatrix::Bt709:
      return "bt709";
    case ColourMatrix::Bt2020:
      return "bt2020";
    case ColourMatrix::Fcc:
      return "fcc";
    case ColourMatrix::Smpte240m:
      return "smpte240m";
    case ColourMatrix::Bt601:
    case ColourMatrix::Rgb:
      break;
  }
  return "bt601";
}

// The size and the colours in one step: from the source's matrix to
// BT.601, limited range, as an SD player decodes them.
std::string ScaleStep(const SourceProbe& probe, PictureSize fit) {
  std::string step = "scale=" + std::to_string(fit.Width) + ":" + std::to_string(fit.Height);
  if (probe.Matrix != ColourMatrix::Rgb) {
    step += ":in_color_matrix=" + std::string(ScaleMatrix(probe.Matrix));
    if (probe.FullRange) step += ":in_range=full";
  }
  return step + ":out_color_matrix=bt601:out_range=tv";
}

// PQ or HLG to SD: sized and made linear at once (little to tone-map),
// the BT.2020 colours brought into the SD gamut, the highlights rolled
// off by mobius (which leaves the range of SD white as it is), then
// BT.601 values, limited range.
std::string ToneMapSteps(const SourceProbe& probe, PictureSize fit) {
  const std::string transfer = probe.Light == Transfer::Pq ? "smpte2084" : "arib-std-b67";
  const std::string matrix = probe.Matrix == ColourMatrix::Bt709 ? "709" : "2020_ncl";
  return "zscale=w=" + std::to_string(fit.Width) + ":h=" + std::to_string(fit.Height) +
         ":tin=" + transfer + ":min=" + matrix +
         ":pin=2020:rin=" + (probe.FullRange ? "full" : "limited") +
         ":t=linear:npl=100,format=gbrpf32le,zscale=p=170m,tonemap=tonemap=mobius:desat=0,"
         "zscale=t=601:m=170m:r=limited,format=yuv420p";
}

}  // namespace

std::string SoundFilter(const SourceProbe& probe) {
  // The picture's first frame is the start: sound before it is cut, a late
  // start and gaps are filled with silence, so a player that reads no edit
  // list keeps sync.
  std::string f;
  if (probe.VideoStartSeconds > 0) f = "asetpts=PTS-" + StartText(probe) + "/TB,";
  const std::string fromStart = "aresample=async=1:first_pts=0";
  // Mono is heard at its own loudness from both sides, not 3 dB down.
  if (probe.AudioChannels == 1) return f + "pan=stereo|c0=c0|c1=c0," + fromStart;
  // The mix down to two never sums past full scale.
  return f + fromStart + ":rematrix_maxval=1";
}

std::string PictureFilter(const SourceProbe& probe, PictureSize frame, const Rational* rate,
                          bool stretch) {
  std::string f;
  auto add = [&f](const std::string& step) {
    if (!f.empty()) f += ',';
    f += step;
  };
  // The first frame is the start, on the rate's grid.
  if (probe.VideoStartSeconds > 0) add("setpts=PTS-" + StartText(probe) + "/TB");
  // Fields are made frames before any scaling would blend them, each field
  // a frame of its own so that 50i and 60i keep their motion; a frame that
  // says it is whole passes untouched (DV tells no field order).
  if (probe.Fields != FieldOrder::Progressive) add("bwdif=mode=send_field:deint=interlaced");
  // From the start: no frame before it, the first one there.
  if (rate) add("fps=" + rate->Text() + ":start_time=0");
  const Rational sar = stretch ? Rational{1, 1} : FrameSampleAspect(frame);
  const PictureSize fit =
      stretch ? frame : FitInside(probe.DisplayWidth, probe.DisplayHeight, frame, sar.Value());
  add(probe.Light == Transfer::Sdr ? ScaleStep(probe, fit) : ToneMapSteps(probe, fit));
  add("setparams=range=tv:color_primaries=smpte170m:color_trc=smpte170m:colorspace=smpte170m");
  add("setsar=" + sar.Text());
  if (fit != frame) {
    // Bars of black on both sides, at even offsets for the halved colour.
    const int x = (frame.Width - fit.Width) / 4 * 2, y = (frame.Height - fit.Height) / 4 * 2;
    add("pad=" + std::to_string(frame.Width) + ":" + std::to_string(frame.Height) + ":" +
        std::to_string(x) + ":" + std::to_string(y) + ":black");
  }
  return f;
}

int NearestAacRate(int hz) {
  static constexpr int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                  22050, 16000, 12000, 11025, 8000,  7350};
  int best = rates[0];
  for (int r : rates)
    if (std::abs(r - hz) < std::abs(best - hz)) best = r;
  return best;
}

std::string AbsoluteForEncoder(const std::string& path) {
  // A relative "pipe:1.avi" or "rec-10:30.avi" is a protocol to ffmpeg, and
  // "-report" an option to ffprobe; the working folder's path never is.
  if (path.empty() || std::filesystem::path(path).is_absolute()) return path;
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return path;
  return (cwd / std::filesystem::path(path)).native();
}

std::vector<std::string> BuildEncoderArguments(const EncoderRun& run, const EncoderList& encoders,
                                               const RunPlaces& places) {
  return run.Kind == EncoderRunKind::Conversion ? ConversionArguments(run, encoders, places)
                                                : ThumbnailArguments(run);
}

std::string DescribedLine(const EncoderRun& run, PathStyle style) {
  const ConversionSettings& s = run.Settings;
  const FrameSize frame = s.Frame();
  std::string line(EncoderProgramName(style));
  line += " -i " + Quoted(run.Source) + " -y";
  if (run.Passes == 2) line += " -pass " + std::to_string(run.Pass) + (run.Pass == 1 ? " -an" : "");
  line += " -flags bitexact -s " + FrameSizeText(frame) + " -aspect " +
          std::to_string(frame.AspectWidth) + ":" + std::to_string(frame.AspectHeight);
  line += " -vcodec " + AsciiLower(VideoEncoderOf(s.Codec).ListName);
  line += " -b " + std::to_string(s.VideoKbps) + "k -r " + std::to_string(s.FrameRate);
  line += " -acodec " + std::string(AudioEncoder.Encoder) + " -ab " + std::to_string(s.AudioKbps) +
          "k -ar " + std::to_string(s.SampleRateHz);
  line += " " + Quoted(run.Output);
  return line;
}

}  // namespace tarnick
