#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/SourceProbe.h"

namespace tarnick {

class IFileOps;

// The encoders an installed ffmpeg lists for -encoders.
struct EncoderList {
  std::set<std::string> Names;
  bool Has(std::string_view name) const { return Names.count(std::string(name)) != 0; }
};

// A picture's size in pixels.
struct PictureSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Bits a second as ffmpeg reads them, in whole kilobits: "384k".
std::string Kilo(long long bits);

// The lowest H.264 level that holds the frame at the rate: "2.1" up to
// 480x272 at 30, else "3.0".
std::string H264Level(PictureSize frame, const Rational& rate);

// The lowest MPEG-4 Simple Profile level that holds the frame at the rate
// and the bit rate: 1, 2, 3, 4 (for 4a), 5 or 6.
int Mpeg4Level(PictureSize frame, const Rational& rate, long long bitsPerSecond);

// What an encoder's own arguments are made from.
struct VideoRateRun {
  long long BitsPerSecond = 0;  // the asked rate
  Rational FrameRate;           // the rate the output is written at
  PictureSize Frame;
  int Pass = 1;
  int Passes = 1;
};

// One video encoder a user can choose. Adding one is a row here and, when
// it needs arguments of its own, a function beside the others.
struct VideoEncoderRow {
  VideoCodec Codec;
  // The codec list's item, which a preset's codec column is matched
  // against; the described line carries it in lower case.
  std::string_view ListName;
  // ffmpeg's name of the encoder.
  std::string_view Encoder;
  // The codec whose row runs in its place where the installed ffmpeg does
  // not list `Encoder`; nullopt: there is none and the run fails as ffmpeg
  // says.
  std::optional<VideoCodec> Fallback;
  // The MP4 tag the stream needs; empty: the muxer's own.
  std::string_view Tag;
  // The asked rate as this encoder is asked for it ("-b:v").
  std::string (*Bitrate)(const VideoRateRun& run);
  // What follows the common arguments: profile, level, rate control.
  void (*Arguments)(const VideoRateRun& run, std::vector<std::string>& args);
};

extern const std::vector<VideoEncoderRow> VideoEncoders;

// The row of a codec; the row that runs for it with the installed encoders
// (its own, else its fallback's).
const VideoEncoderRow& VideoEncoderOf(VideoCodec codec);
const VideoEncoderRow& RunningEncoderOf(VideoCodec codec, const EncoderList& encoders);
// The codec of a list name ("LIBXVID"), of a list position; nullopt for
// none.
std::optional<VideoCodec> CodecOfListName(std::string_view name);
std::optional<VideoCodec> CodecAt(int listIndex);
int ListIndexOf(VideoCodec codec);

// The sound encoder: the described one where it is listed, else ffmpeg's
// own AAC.
struct AudioEncoderRow {
  std::string_view Encoder;
  std::string_view Fallback;
};
inline constexpr AudioEncoderRow AudioEncoder{"libfaac", "aac"};
std::string_view RunningAudioEncoder(const EncoderList& encoders);

// A container the outputs are written in: its name's extension, what the
// muxer is told, the tag that carries the program's mark, and how a
// finished file is judged (whole, and how long it plays).
struct ContainerRow {
  std::string_view Name;
  std::string_view Extension;
  // Arguments of the runs whose output is kept.
  std::vector<std::string_view> KeptOutputArguments;
  std::string_view MarkTag;
  bool (IFileOps::*IsComplete)(const std::string& path) const;
  bool (IFileOps::*HoldsVideo)(const std::string& path) const;
  std::optional<double> (IFileOps::*PlaySeconds)(const std::string& path) const;
};

extern const std::vector<ContainerRow> Containers;
// The container of every output: what the PSP's video folder plays.
const ContainerRow& OutputContainer();

}  // namespace tarnick
