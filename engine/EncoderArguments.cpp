#include "engine/EncoderArguments.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tarnick {
namespace {

std::string Kilo(long long bits) {
  return std::to_string(std::max(1LL, (bits + 500) / 1000)) + "k";
}

std::vector<std::string> ConversionArguments(const EncoderRun& run, const EncoderList& encoders,
                                             const RunPlaces& places) {
  const ConversionSettings& s = run.Settings;
  const bool twoPass = run.Passes == 2;
  const bool firstOfTwo = twoPass && run.Pass == 1;
  std::string vcodec = AsciiLower(s.VideoCodec);
  const bool xvidListed = vcodec == "libxvid" && encoders.Has("libxvid");
  // The same MPEG-4 Part 2 stream from ffmpeg's own encoder.
  if (vcodec == "libxvid" && !xvidListed) vcodec = "mpeg4";
  const long long rate = static_cast<long long>(s.VideoKbps) * 1000;
  const long long fps = s.FrameRate;
  const std::string askedRate = std::to_string(s.VideoKbps) + "k";
  // xvid's one-pass control takes no cap (only its second pass reads one)
  // and spends too little on key frames: a target 3 % low and a key frame
  // every ten seconds keep it within 5 %. Two passes meet the rate as they are.
  const bool xvidOnePass = xvidListed && !twoPass;
  const FrameSize& size = SizeTable.at(static_cast<std::size_t>(s.SizeIndex));
  auto fragmentValue = [](std::string_view fragment) {
    return std::string(fragment.substr(fragment.rfind(' ') + 1));
  };

  std::vector<std::string> a{"-i", AbsoluteForEncoder(run.Source)};
  if (!places.ProgressPath.empty())
    a.insert(a.end(), {"-progress", places.ProgressPath, "-nostats"});
  a.push_back("-y");
  if (twoPass) {
    a.insert(a.end(), {"-pass", std::to_string(run.Pass)});
    if (firstOfTwo) a.push_back("-an");
  }
  a.insert(a.end(), {"-flags",
                     "bitexact",
                     "-s",
                     fragmentValue(size.SizeFragment),
                     "-aspect",
                     fragmentValue(size.AspectFragment),
                     "-vcodec",
                     vcodec,
                     "-b:v",
                     xvidOnePass ? Kilo(rate * 97 / 100) : askedRate,
                     "-r",
                     std::to_string(s.FrameRate),
                     "-acodec",
                     encoders.Has("libfaac") ? "libfaac" : "aac",
                     "-ab",
                     std::to_string(s.AudioKbps) + "k",
                     "-ar",
                     std::to_string(NearestAacRate(
                         SampleRateTable.at(static_cast<std::size_t>(s.SampleRateIndex)).Hz)),
                     "-pix_fmt",
                     "yuv420p"});
  // The MP4 muxer takes xvid's stream only under the "mp4v" tag.
  if (xvidListed) a.insert(a.end(), {"-vtag", "mp4v"});
  // What the PSP's decoder takes: Main profile, few reference frames, no
  // B-pyramid.
  if (vcodec == "libx264")
    a.insert(a.end(), {"-profile:v", "main", "-level", "3.0", "-refs", "2", "-x264-params",
                       "b-pyramid=none"});
  if (vcodec == "mpeg4" || vcodec == "libxvid") {
    // Without a cap the MPEG-4 rate control runs well over the asked rate
    // on short or busy sources. Half a second of buffer, never more than the
    // 640 kbit VBV of MPEG-4 Simple Profile level 3; a tolerance of a tenth,
    // but not below one frame's share, which ffmpeg refuses.
    const long long tolerance = std::max(rate / 10, fps > 0 ? (rate + fps - 1) / fps : 0);
    a.insert(a.end(), {"-maxrate", askedRate, "-bufsize", Kilo(std::min(rate / 2, 640000LL)), "-bt",
                       Kilo(tolerance)});
    if (xvidOnePass) a.insert(a.end(), {"-g", std::to_string(fps > 0 ? fps * 10 : 300)});
  }
  // The PSP plays stereo AAC; a 5.1 or mono source is mixed to two.
  if (!firstOfTwo) a.insert(a.end(), {"-ac", "2"});
  // The index before the data: a player reading from a slow Memory Stick
  // starts at once. The first of two passes is replaced anyway.
  if (!firstOfTwo) a.insert(a.end(), {"-movflags", "+faststart"});
  // The mark by which a later batch knows this file as its own to replace.
  a.insert(a.end(), {"-metadata", "comment=" + std::string(ProgramMark)});
  if (twoPass) a.insert(a.end(), {"-passlogfile", places.PassLogPrefix});
  a.push_back(AbsoluteForEncoder(run.Output));
  return a;
}

std::vector<std::string> ThumbnailArguments(const EncoderRun& run) {
  const bool preview = run.Kind == EncoderRunKind::PreviewThumbnail;
  const std::string second = preview ? "5" : std::to_string(run.Settings.ThumbnailSecond);
  const std::string size =
      preview ? "80x60"
              : std::to_string(SideThumbnailWidth) + "x" + std::to_string(SideThumbnailHeight);
  // "-update 1": one picture under its own name, so a "%" in it stays a
  // letter. "-y": the run writes into its own work file, made beforehand.
  return {"-i",
          AbsoluteForEncoder(run.Source),
          "-f",
          "image2",
          "-ss",
          second,
          "-vframes",
          "1",
          "-s",
          size,
          "-an",
          "-update",
          "1",
          "-y",
          AbsoluteForEncoder(run.Output)};
}

}  // namespace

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

}  // namespace tarnick
