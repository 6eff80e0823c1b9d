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
  std::string PixelFormat;       // "yuv420p", "yuvj422p", "rgb24" ...
  std::string ColourSpace;       // "bt709", "smpte170m", "bt2020nc" ...; empty when not told
  std::string ColourTransfer;    // "bt709", "smpte2084", "arib-std-b67" ...
  std::string ColourRange;       // "tv", "pc"
  bool AttachedPicture = false;  // a cover picture, not a video
  bool Default = false;
  long long Frames = -1;                  // nb_frames where told
  long long ReadPackets = -1;             // of the first few the probe reads (nb_read_packets)
  std::optional<double> DurationSeconds;  // the stream's own length, where told
  std::optional<double> StartSeconds;     // its first time stamp (start_time)
  int Channels = 0;                       // of a sound stream
};

// A source as ffprobe describes it.
struct ProbedSource {
  std::string Format;  // format_name, "mov,mp4,m4a,3gp,3g2,mj2", "jpeg_pipe" ...
  std::optional<double> DurationSeconds;
  std::vector<ProbedStream> Streams;
  // The earliest stream's start, where ffmpeg's time is 0.
  std::optional<double> StartSeconds = std::nullopt;
};

// How the picture's frames are made of fields, as far as the probe tells.
enum class FieldOrder {
  Progressive,  // whole frames (or an RGB picture, which has no fields)
  Interlaced,   // two fields a frame
  Unknown,      // not told: each frame's own flag says
};

// The matrix the picture's values are in; Rgb has none.
enum class ColourMatrix { Bt601, Bt709, Bt2020, Fcc, Smpte240m, Rgb };

// How the picture's values become light.
enum class Transfer {
  Sdr,  // a gamma curve, as SD and HD television
  Pq,   // HDR10's perceptual quantizer (SMPTE ST 2084)
  Hlg,  // hybrid log-gamma (ARIB STD-B67)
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
  // Where the picture's first frame is on the encoder's timeline (the
  // file's start is 0): after it when the sound starts earlier.
  double VideoStartSeconds = 0;
  FieldOrder Fields = FieldOrder::Progressive;
  // The picture's colours: its matrix (where it tells none, BT.709 from HD
  // sizes up, else BT.601), full or limited range, and the transfer.
  ColourMatrix Matrix = ColourMatrix::Bt601;
  bool FullRange = false;
  Transfer Light = Transfer::Sdr;
  int AudioChannels = 0;  // of the chosen sound; 0 when not told
  std::optional<double> DurationSeconds;

  bool operator==(const SourceProbe&) const = default;
};

// The picture is chosen as a player would: the first default video stream
// that moves (not a cover picture, more than one frame), else the first
// that moves; the sound the default audio stream, else the first. A
// picture format (a pipe of pictures, numbered files) moves when it holds
// more than one frame. A source without a moving picture (no video, a
// single picture, a text shown as a picture) is NoVideo.
SourceProbe DescribeSource(const ProbedSource& source);

// A probe that failed, with its reason.
SourceProbe UnreadableSource(std::string error);

// True for rates of the 1000/1001 family (29.97, 23.976, 59.94, 14.985).
bool IsNtscRate(const Rational& rate);

}  // namespace tarnick
