#include "engine/SourceProbe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace tarnick {
namespace {

bool ParseWhole(std::string_view text, long long& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Containers of pictures, one file or a pipe of them: ffmpeg reads them
// as a video, of one frame or of many.
bool IsPictureFormat(std::string_view format) {
  return format == "image2" || EndsWith(format, "_pipe");
}

// Containers of text drawn as pictures.
bool IsTextFormat(std::string_view format) {
  static const std::set<std::string_view> formats{"tty", "bin", "xbin", "idf", "adf"};
  return formats.count(format) != 0;
}

bool IsTextPictureCodec(std::string_view codec) {
  static const std::set<std::string_view> codecs{"ansi", "bintext", "xbin", "idf"};
  return codecs.count(codec) != 0;
}

// A video stream that moves: no cover picture, no text, more than one
// frame. A container that counts no frames tells one picture by a length
// shorter than two frames; a picture format by the frames the probe read.
bool Moves(const ProbedStream& s, std::string_view format) {
  if (s.Type != "video" || s.AttachedPicture || IsTextPictureCodec(s.Codec)) return false;
  if (IsPictureFormat(format)) return s.ReadPackets > 1;
  if (s.Frames == 1) return false;
  const Rational& rate = s.AverageRate.Valid() ? s.AverageRate : s.BaseRate;
  if (s.Frames < 0 && s.DurationSeconds && rate.Valid())
    return *s.DurationSeconds * rate.Value() >= 2;
  return true;
}

bool IsRgbFormat(std::string_view pixels) {
  for (std::string_view head :
       {"rgb", "bgr", "gbr", "argb", "abgr", "0rgb", "0bgr", "x2rgb", "x2bgr", "pal8"})
    if (pixels.substr(0, head.size()) == head) return true;
  return false;
}

// The matrix as ffprobe names it; a picture that names none is in the one
// of its size: BT.709 from HD up, as players take it.
ColourMatrix MatrixOf(const ProbedStream& s) {
  if (IsRgbFormat(s.PixelFormat) || s.ColourSpace == "gbr") return ColourMatrix::Rgb;
  const std::string& c = s.ColourSpace;
  if (c == "bt709") return ColourMatrix::Bt709;
  if (c == "smpte170m" || c == "bt470bg") return ColourMatrix::Bt601;
  if (c == "bt2020nc" || c == "bt2020c") return ColourMatrix::Bt2020;
  if (c == "fcc") return ColourMatrix::Fcc;
  if (c == "smpte240m") return ColourMatrix::Smpte240m;
  return s.Width >= 1280 || s.Height > 576 ? ColourMatrix::Bt709 : ColourMatrix::Bt601;
}

}  // namespace

std::string Rational::Text() const {
  if (Den == 1) return std::to_string(Num);
  return std::to_string(Num) + "/" + std::to_string(Den);
}

std::optional<Rational> ParseRational(std::string_view text) {
  const auto sep = text.find_first_of("/:");
  Rational r;
  if (sep == std::string_view::npos) {
    if (!ParseWhole(text, r.Num)) return std::nullopt;
    r.Den = 1;
  } else if (!ParseWhole(text.substr(0, sep), r.Num) || !ParseWhole(text.substr(sep + 1), r.Den)) {
    return std::nullopt;
  }
  if (!r.Valid()) return std::nullopt;
  return r;
}

bool IsNtscRate(const Rational& rate) {
  if (!rate.Valid()) return false;
  const double v = rate.Value();
  const double whole = std::round(v * 1.001);
  // 30000/1001 is 29.97; 30 itself, and 25, are no NTSC rate.
  return whole >= 1 && std::abs(v - whole * 1000 / 1001) < 0.005 &&
         std::abs(v - std::round(v)) > 0.01;
}

SourceProbe UnreadableSource(std::string error) {
  SourceProbe p;
  p.Verdict = ProbeVerdict::Unreadable;
  p.Error = std::move(error);
  return p;
}

SourceProbe DescribeSource(const ProbedSource& source) {
  SourceProbe p;
  p.Verdict = ProbeVerdict::NoVideo;
  p.DurationSeconds = source.DurationSeconds;
  const ProbedStream* firstMoving = nullptr;
  const ProbedStream* defaultMoving = nullptr;
  const ProbedStream* firstAudio = nullptr;
  const ProbedStream* defaultAudio = nullptr;
  const bool textFormat = IsTextFormat(source.Format);
  for (const ProbedStream& s : source.Streams) {
    if (!textFormat && Moves(s, source.Format)) {
      if (!firstMoving) firstMoving = &s;
      if (s.Default && !defaultMoving) defaultMoving = &s;
    }
    if (s.Type == "audio") {
      if (!firstAudio) firstAudio = &s;
      if (s.Default && !defaultAudio) defaultAudio = &s;
    }
  }
  const ProbedStream* audio = defaultAudio ? defaultAudio : firstAudio;
  if (audio) {
    p.AudioStream = audio->Index;
    p.AudioChannels = audio->Channels;
  }
  const ProbedStream* video = defaultMoving ? defaultMoving : firstMoving;
  if (!video) return p;

  p.Verdict = ProbeVerdict::Video;
  p.VideoStream = video->Index;
  if (video->Width > 0 && video->Height > 0) {
    const double sar = video->SampleAspect.Valid() ? video->SampleAspect.Value() : 1.0;
    p.DisplayWidth = video->Width * sar;
    p.DisplayHeight = video->Height;
    const int quarter = ((video->Rotation % 360) + 360) % 360;
    if (quarter == 90 || quarter == 270) std::swap(p.DisplayWidth, p.DisplayHeight);
  }
  // The average tells a variable rate's real pace; the base rate is what
  // is left when a container does not tell it.
  p.FrameRate = video->AverageRate.Valid() ? video->AverageRate : video->BaseRate;
  if (video->StartSeconds && source.StartSeconds)
    p.VideoStartSeconds = std::max(0.0, *video->StartSeconds - *source.StartSeconds);
  p.Matrix = MatrixOf(*video);
  const std::string& order = video->FieldOrder;
  if (order == "tt" || order == "bb" || order == "tb" || order == "bt")
    p.Fields = FieldOrder::Interlaced;
  // DV and many other streams do not tell; an RGB picture has no fields.
  else if (order != "progressive" && p.Matrix != ColourMatrix::Rgb)
    p.Fields = FieldOrder::Unknown;
  p.FullRange = video->ColourRange == "pc" || video->PixelFormat.rfind("yuvj", 0) == 0;
  if (video->ColourTransfer == "smpte2084") p.Light = Transfer::Pq;
  if (video->ColourTransfer == "arib-std-b67") p.Light = Transfer::Hlg;
  return p;
}

}  // namespace tarnick
