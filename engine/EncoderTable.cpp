#include "engine/EncoderTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/BatchPlan.h"
#include "engine/CommandLine.h"

namespace tarnick {

std::string Kilo(long long bits) {
  return std::to_string(std::max(1LL, (bits + 500) / 1000)) + "k";
}

std::string H264Level(PictureSize frame, const Rational& rate) {
  // Level 2.1 holds 792 macroblocks a frame and 19800 a second.
  const long long blocks =
      ((frame.Width + 15) / 16) * static_cast<long long>((frame.Height + 15) / 16);
  const double perSecond = blocks * (rate.Valid() ? rate.Value() : 30.0);
  return blocks <= 792 && perSecond <= 19800 ? "2.1" : "3.0";
}

int Mpeg4Level(PictureSize frame, const Rational& rate, long long bitsPerSecond) {
  // Simple Profile: macroblocks a frame and a second, and kbit/s.
  struct Level {
    int Number;
    long long Blocks, BlocksPerSecond, Kbps;
  };
  static constexpr Level levels[] = {{1, 99, 1485, 64},      {2, 396, 5940, 128},
                                     {3, 396, 11880, 384},   {4, 1200, 36000, 4000},
                                     {5, 1620, 40500, 8000}, {6, 3600, 108000, 12000}};
  const long long blocks =
      ((frame.Width + 15) / 16) * static_cast<long long>((frame.Height + 15) / 16);
  const double perSecond = blocks * (rate.Valid() ? rate.Value() : 30.0);
  for (const Level& l : levels)
    if (blocks <= l.Blocks && perSecond <= l.BlocksPerSecond + 0.5 &&
        bitsPerSecond <= l.Kbps * 1000)
      return l.Number;
  return levels[std::size(levels) - 1].Number;
}

namespace {

std::string AskedRate(const VideoRateRun& run) {
  return Kilo(run.BitsPerSecond);
}

void X264Arguments(const VideoRateRun& run, std::vector<std::string>& a) {
  // What the PSP's decoder takes: Main profile, few reference frames, no
  // B-pyramid, and the lowest level that holds the picture, which older
  // firmware asks for. A Memory Stick feeds little more than the asked
  // rate. A second of video may hold the asked rate and what the buffer
  // held at its start: a sixth of a second of buffer, starting half full
  // (x264 starts at nine tenths and spends that in the first second),
  // keeps every second within a tenth of the asked rate.
  a.insert(a.end(), {"-profile:v", "main", "-level", H264Level(run.Frame, run.FrameRate), "-refs",
                     "2", "-x264-params", "b-pyramid=none:vbv-init=0.5", "-maxrate", AskedRate(run),
                     "-bufsize", Kilo(run.BitsPerSecond / 6)});
}

// Without a cap the MPEG-4 rate control runs well over the asked rate on
// short or busy sources. Half a second of buffer, never more than the 640
// kbit VBV of MPEG-4 Simple Profile level 3; a tolerance of a tenth, but
// not below one frame's share, which ffmpeg refuses.
void Mpeg4RateCap(const VideoRateRun& run, std::vector<std::string>& a) {
  const double fps = run.FrameRate.Value();
  const long long rate = run.BitsPerSecond;
  const long long perFrame = fps > 0 ? static_cast<long long>(std::ceil(rate / fps)) : 0;
  const long long tolerance = std::max(rate / 10, perFrame);
  a.insert(a.end(), {"-maxrate", AskedRate(run), "-bufsize", Kilo(std::min(rate / 2, 640000LL)),
                     "-bt", Kilo(tolerance)});
}

// ffmpeg's encoder says Simple Profile level 1 (176x144, 64 kbit/s) unless
// told; a player may refuse a stream beyond its level.
void Mpeg4Arguments(const VideoRateRun& run, std::vector<std::string>& a) {
  a.insert(a.end(),
           {"-level", std::to_string(Mpeg4Level(run.Frame, run.FrameRate, run.BitsPerSecond))});
  Mpeg4RateCap(run, a);
}

// xvid's one-pass control takes no cap (only its second pass reads one) and
// spends too little on key frames: a target 3 % low and a key frame every
// ten seconds keep it within 5 %. Two passes meet the rate as they are.
bool XvidOnePass(const VideoRateRun& run) {
  return run.Passes == 1;
}

std::string XvidBitrate(const VideoRateRun& run) {
  return XvidOnePass(run) ? Kilo(run.BitsPerSecond * 97 / 100) : AskedRate(run);
}

void XvidArguments(const VideoRateRun& run, std::vector<std::string>& a) {
  Mpeg4RateCap(run, a);
  if (XvidOnePass(run)) {
    const double fps = run.FrameRate.Value();
    a.insert(a.end(),
             {"-g", std::to_string(fps > 0 ? static_cast<long long>(std::lround(fps * 10)) : 300)});
  }
}

}  // namespace

const std::vector<VideoEncoderRow> VideoEncoders{
    {VideoCodec::H264, "LIBX264", "libx264", std::nullopt, "", AskedRate, X264Arguments},
    {VideoCodec::Mpeg4, "MPEG4", "mpeg4", std::nullopt, "", AskedRate, Mpeg4Arguments},
    // The MP4 muxer takes xvid's stream only under the "mp4v" tag; ffmpeg's
    // own encoder makes the same MPEG-4 Visual stream where xvid is missing.
    {VideoCodec::Xvid, "LIBXVID", "libxvid", VideoCodec::Mpeg4, "mp4v", XvidBitrate, XvidArguments},
};

const VideoEncoderRow& VideoEncoderOf(VideoCodec codec) {
  for (const VideoEncoderRow& row : VideoEncoders)
    if (row.Codec == codec) return row;
  return VideoEncoders.front();
}

const VideoEncoderRow& RunningEncoderOf(VideoCodec codec, const EncoderList& encoders) {
  const VideoEncoderRow& row = VideoEncoderOf(codec);
  if (row.Fallback && !encoders.Has(row.Encoder)) return VideoEncoderOf(*row.Fallback);
  return row;
}

std::optional<VideoCodec> CodecOfListName(std::string_view name) {
  for (const VideoEncoderRow& row : VideoEncoders)
    if (row.ListName == name) return row.Codec;
  return std::nullopt;
}

std::optional<VideoCodec> CodecAt(int listIndex) {
  if (listIndex < 0 || listIndex >= static_cast<int>(VideoEncoders.size())) return std::nullopt;
  return VideoEncoders[static_cast<std::size_t>(listIndex)].Codec;
}

int ListIndexOf(VideoCodec codec) {
  for (std::size_t i = 0; i < VideoEncoders.size(); ++i)
    if (VideoEncoders[i].Codec == codec) return static_cast<int>(i);
  return -1;
}

std::string_view RunningAudioEncoder(const EncoderList& encoders) {
  return encoders.Has(AudioEncoder.Encoder) ? AudioEncoder.Encoder : AudioEncoder.Fallback;
}

const std::vector<ContainerRow> Containers{
    // The index before the data: a player reading from a slow Memory Stick
    // starts at once.
    {"mp4",
     OutputExtension,
     {"-movflags", "+faststart"},
     "comment",
     &IFileOps::IsCompleteMp4,
     &IFileOps::Mp4HoldsVideo,
     &IFileOps::Mp4Seconds},
};

const ContainerRow& OutputContainer() {
  return Containers.front();
}

}  // namespace tarnick
