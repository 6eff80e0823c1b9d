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

// x264 undershoots a small buffer and the cap is what the peaks follow:
// both asked a little low (3 % in one pass, whose larger buffer let a
// three-second clip with a flash reach 1.10 times the rate at 2 %; 2 % in
// two), so a second stays within a tenth of the asked rate while the
// average comes near it.
std::string X264Bitrate(const VideoRateRun& run) {
  return Kilo(run.BitsPerSecond * (run.Passes == 2 ? 98 : 97) / 100);
}

void X264Arguments(const VideoRateRun& run, std::vector<std::string>& a) {
  // What the PSP's decoder takes: Main profile, few reference frames, no
  // B-pyramid, and the lowest level that holds the picture, which older
  // firmware asks for. A Memory Stick feeds little more than the asked
  // rate: a second of video may hold the cap and what the buffer gave up
  // in it, half full at the start. One pass: a quarter second of buffer (a
  // sixth left 5-12 % unspent), five frames of look-ahead and no
  // macroblock tree (which moves bits to frames the buffer then cannot
  // give them). Two passes have planned the rate: they keep the tree and
  // the look-ahead (without them the picture was worse for the same bits)
  // and a sixth of a second, as a fifth let them reach 1.17 times the
  // rate; a tighter tolerance spends up to 3 % more. Key frames near the
  // others' quality trim their peak (docs/ARCHITECTURE.md, "Rate control").
  const bool twoPasses = run.Passes == 2;
  const long long buffer = run.BitsPerSecond / (twoPasses ? 6 : 4);
  a.insert(a.end(), {"-profile:v", "main", "-level", H264Level(run.Frame, run.FrameRate), "-refs",
                     "2", "-x264-params",
                     twoPasses ? "b-pyramid=none:vbv-init=0.5:ipratio=1.1:ratetol=0.25"
                               : "b-pyramid=none:vbv-init=0.5:mbtree=0:rc-lookahead=5:ipratio=1.1",
                     "-maxrate", X264Bitrate(run), "-bufsize", Kilo(buffer)});
}

// The MPEG-4 rate control runs well over the asked rate on short or busy
// sources without a cap. Never less than one frame's share of buffer,
// which ffmpeg refuses, nor more than the 640 kbit VBV of MPEG-4 Simple
// Profile level 3. A tolerance of a tenth, again not below one frame's
// share.
void Mpeg4Cap(const VideoRateRun& run, long long buffer, std::vector<std::string>& a) {
  const double fps = run.FrameRate.Value();
  const long long rate = run.BitsPerSecond;
  const long long perFrame = fps > 0 ? static_cast<long long>(std::ceil(rate / fps)) : 0;
  const long long tolerance = std::max(rate / 10, perFrame);
  a.insert(a.end(), {"-maxrate", AskedRate(run), "-bufsize",
                     Kilo(std::min(std::max(buffer, perFrame), 640000LL)), "-bt", Kilo(tolerance)});
}

// A key frame every ten seconds (ffmpeg's default is every twelve frames).
std::string KeyEveryTenSeconds(const VideoRateRun& run) {
  const double fps = run.FrameRate.Value();
  return std::to_string(fps > 0 ? static_cast<long long>(std::lround(fps * 10)) : 300);
}

// ffmpeg's MPEG-4: an eighth of a second of buffer in one pass, a twelfth
// in two (whose second pass spends it more fully), keep every second within
// a tenth of the asked rate; half a second let key frames reach 1.35 times
// it. Two passes need two frames' share: with less, the second pass left a
// quarter of the rate unspent at 15 fps. Key frames every ten seconds
// instead of ffmpeg's twelve frames give the other frames the bits: SSIM up
// by 0.01, and a busy 720x480 source no longer needs more than the coarsest
// quantiser allows, which made the second pass refuse it ("bitrate too
// low") and ffmpeg crash.
void Mpeg4RateCap(const VideoRateRun& run, std::vector<std::string>& a) {
  const double fps = run.FrameRate.Value();
  const long long rate = run.BitsPerSecond;
  const long long twoFrames = fps > 0 ? static_cast<long long>(std::ceil(2 * rate / fps)) : 0;
  Mpeg4Cap(run, run.Passes == 2 ? std::max(rate / 12, twoFrames) : rate / 8, a);
  a.insert(a.end(), {"-g", KeyEveryTenSeconds(run)});
}

// With the small buffer the control meets its target to within half a per
// cent either way: asked 2 % low, it stays under the asked rate.
std::string Mpeg4Bitrate(const VideoRateRun& run) {
  return Kilo(run.BitsPerSecond * 98 / 100);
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

// Only xvid's second pass reads the cap; half a second of buffer.
void XvidArguments(const VideoRateRun& run, std::vector<std::string>& a) {
  Mpeg4Cap(run, run.BitsPerSecond / 2, a);
  if (XvidOnePass(run)) a.insert(a.end(), {"-g", KeyEveryTenSeconds(run)});
}

}  // namespace

const std::vector<VideoEncoderRow> VideoEncoders{
    {VideoCodec::H264, "LIBX264", "libx264", std::nullopt, "", X264Bitrate, X264Arguments},
    {VideoCodec::Mpeg4, "MPEG4", "mpeg4", std::nullopt, "", Mpeg4Bitrate, Mpeg4Arguments},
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
