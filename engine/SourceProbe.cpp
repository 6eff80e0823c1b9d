#include "engine/SourceProbe.h"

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

// Containers of single pictures and of text drawn as pictures: ffmpeg
// reads them as a "video" of one frame.
bool IsStillFormat(std::string_view format) {
  static const std::set<std::string_view> formats{"image2", "tty", "bin", "xbin", "idf", "adf"};
  return formats.count(format) != 0 || EndsWith(format, "_pipe");
}

bool IsTextPictureCodec(std::string_view codec) {
  static const std::set<std::string_view> codecs{"ansi", "bintext", "xbin", "idf"};
  return codecs.count(codec) != 0;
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
  const ProbedStream* video = nullptr;
  const ProbedStream* firstAudio = nullptr;
  const ProbedStream* defaultAudio = nullptr;
  for (const ProbedStream& s : source.Streams) {
    if (s.Type == "video" && !s.AttachedPicture && !video) video = &s;
    if (s.Type == "audio") {
      if (!firstAudio) firstAudio = &s;
      if (s.Default && !defaultAudio) defaultAudio = &s;
    }
  }
  const ProbedStream* audio = defaultAudio ? defaultAudio : firstAudio;
  if (audio) p.AudioStream = audio->Index;
  if (!video || IsStillFormat(source.Format) || IsTextPictureCodec(video->Codec) ||
      video->Frames == 1)
    return p;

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
  const std::string& order = video->FieldOrder;
  p.Interlaced = order == "tt" || order == "bb" || order == "tb" || order == "bt";
  return p;
}

}  // namespace tarnick
