#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnick {

// A ratio as ffprobe writes it ("30000/1001", "32:27"); 0/0 for unknown.
struct Rational {
  long long Num = 0;
  long long Den = 0;
  bool Valid() const { return Num > 0 && Den > 0; }
  double Value() const { return Valid() ? static_cast<double>(Num) / static_cast<double>(Den) : 0; }
  // "30000/1001", or "30" when the denominator is one.
  std::string Text() const;
  bool operator==(const Rational&) const = default;
};

// "a/b" or "a:b" (or a whole number); nullopt when it is neither, or not
// positive.
std::optional<Rational> ParseRational(std::string_view text);

// One stream of a source, as ffprobe lists it.
struct ProbedStream {
  int Index = -1;
  std::string Type;   // "video", "audio", "subtitle", "data", "attachment"
  std::string Codec;  // "h264", "mjpeg", "ansi" ...
  int Width = 0;
  int Height = 0;
  Rational SampleAspect;         // invalid (0:1, absent) means square
  int Rotation = 0;              // degrees, from the display matrix or the rotate tag
  Rational AverageRate;          // avg_frame_rate
  Rational BaseRate;             // r_frame_rate
  std::string FieldOrder;        // "progressive", "tt", "bb", "tb", "bt", "unknown"
  bool AttachedPicture = false;  // a cover picture, not a video
  bool Default = false;
  long long Frames = -1;  // nb_frames where told
};

// A source as ffprobe describes it.
struct ProbedSource {
  std::string Format;  // format_name, "mov,mp4,m4a,3gp,3g2,mj2", "jpeg_pipe" ...
  std::optional<double> DurationSeconds;
  std::vector<ProbedStream> Streams;
};

enum class ProbeVerdict {
  Video,       // a moving picture: it can be converted
  NoVideo,     // sound only, a still picture, a text
  Unreadable,  // the probe failed (see Error)
};

// What the conversion of one source needs to know of it, found once per
// source before its first run.
struct SourceProbe {
  ProbeVerdict Verdict = ProbeVerdict::Unreadable;
  std::string Error;  // why it could not be read
  // Absolute stream indices: the picture, and the sound (-1: none).
  int VideoStream = -1;
  int AudioStream = -1;
  // The picture's shape as a player shows it: sample aspect and rotation
  // applied. Zero when unknown.
  double DisplayWidth = 0;
  double DisplayHeight = 0;
  Rational FrameRate;  // invalid when unknown
  bool Interlaced = false;
  std::optional<double> DurationSeconds;

  bool operator==(const SourceProbe&) const = default;
};

// The picture is the first video stream that is not a cover picture; the
// sound the default audio stream, else the first. A source without a
// moving picture (no video, a picture format, a text shown as a picture,
// a single frame) is NoVideo.
SourceProbe DescribeSource(const ProbedSource& source);

// A probe that failed, with its reason.
SourceProbe UnreadableSource(std::string error);

// True for rates of the 1000/1001 family (29.97, 23.976, 59.94, 14.985).
bool IsNtscRate(const Rational& rate);

}  // namespace tarnick
