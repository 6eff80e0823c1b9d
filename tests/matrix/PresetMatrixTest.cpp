// Every shipped preset, run by tarnick-cli with the real ffmpeg on short
// clips of the kinds users bring (shapes, rates, interlace, TV recordings in
// two passes, DV, colours, HDR, late sound, tracks, no picture), and each
// output measured: PSP limits, shape, sync, combing, motion, colours, sound
// levels, edit lists, the kept track, the one-second rate peaks and the
// thumbnail's shape.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/MediaCheck.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;
namespace media = testsupport::media;
using media::SourceKind;

// One line of the shipped profile.txt, as the matrix expects it to convert.
struct Preset {
  int Number;
  const char* Codec;  // "h264" or "mpeg4"
  int Width, Height, Fps, VideoKbps, SampleRate;
  int Level;  // H.264 level times ten, MPEG-4 Simple Profile level (4 for 4a)
  std::vector<SourceKind> Sources;
};

// Each preset gets several kinds, each kind at least one preset; every
// preset rate (30, 24, 15) sees sources of 60, 30, 29.97, 25 and 23.976.
// Every preset also converts a TV recording in two passes.
const std::vector<Preset>& Presets() {
  using K = SourceKind;
  static const std::vector<Preset> presets{
      {1,
       "h264",
       320,
       240,
       30,
       384,
       44100,
       21,
       {K::FourThree, K::Wide1080p2997With51, K::Vertical, K::Rotated, K::Surround71}},
      {2,
       "h264",
       480,
       272,
       30,
       768,
       48000,
       21,
       {K::Hd60, K::Pal25, K::Film2398, K::TwoAudio, K::Hevc10, K::Pq10}},
      {3,
       "h264",
       368,
       208,
       24,
       384,
       44100,
       21,
       {K::Hd60, K::FourThree, K::Wide1080p2997With51, K::Pal25, K::Film2398, K::LateSound}},
      {4, "mpeg4", 480, 272, 30, 768, 48000, 4, {K::InterlacedDvd, K::Mono8k, K::DvNtsc}},
      {5, "mpeg4", 320, 240, 30, 512, 44100, 4, {K::Vfr, K::NoAudio}},
      {6,
       "mpeg4",
       320,
       240,
       15,
       256,
       24000,
       3,
       {K::Hd60, K::FourThree, K::Wide1080p2997With51, K::Pal25, K::Film2398, K::MjpegStream}},
      {7,
       "mpeg4",
       160,
       120,
       15,
       128,
       24000,
       2,
       {K::TwoSeconds, K::AudioOnly, K::StillPicture, K::TextFile, K::CoverTrackFirst}},
      {8,
       "mpeg4",
       720,
       480,
       30,
       768,
       48000,
       5,
       {K::InterlacedDvd, K::Vertical, K::DvNtsc, K::Pal50i}},
  };
  return presets;
}

// Converted in two passes by every preset.
const std::vector<SourceKind> TwoPassSources{SourceKind::TsRecording};

bool IsNtsc(const media::Rational& r) {
  return r.Valid() && r.den == 1001;
}

// The program under test; another build's may be named.
std::string CliProgram() {
  const char* env = std::getenv("TARNICK_TEST_CLI");
  return env && *env ? env : std::string(TARNICK_BIN_DIR) + "/tarnick-cli";
}

// "2.1" for H.264, "4a" for MPEG-4's level 4.
std::string LevelText(const Preset& p, int level) {
  if (std::string(p.Codec) != "h264") return level == 4 ? "4a" : std::to_string(level);
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", level / 10.0);
  return text;
}

// What one preset measured, for the closing summary.
struct Worst {
  double Shape = 0, Sync = 0, PeakRatio = 0, Colour = 0, Repeats = 0;
  double Combed = -1, GhostEdge = -1;  // idet's share at full size, the bar's fringe below
  int Level = 0;
};

class PresetMatrix : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0 ||
        media::Run({media::FfprobeProgram(), "-version"}, 30).exitCode != 0)
      GTEST_SKIP() << "ffmpeg and ffprobe are needed";
    char name[] = "/tmp/tarnick-matrix-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    std::ofstream(dir_ + "/Tarnick.ini").flush();
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Converts `sources` with the preset; the CLI's exit code and output.
  media::RunResult Convert(const Preset& p, const std::vector<std::string>& sources,
                           int thumbnailSecond, bool twoPass) {
    std::vector<std::string> args{CliProgram(),
                                  "--settings",
                                  dir_ + "/Tarnick.ini",
                                  "--profile",
                                  std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt",
                                  "--preset",
                                  std::to_string(p.Number),
                                  "--thumbnail",
                                  std::to_string(thumbnailSecond),
                                  "-o",
                                  dir_ + "/out"};
    if (twoPass) args.push_back("--two-pass");
    args.insert(args.end(), sources.begin(), sources.end());
    return media::Run(args, 600);
  }

  std::string Make(SourceKind kind) {
    std::string error;
    const std::string path = dir_ + "/" + media::SourceName(kind) + media::SourceExtension(kind);
    EXPECT_TRUE(media::MakeSource(kind, path, &error)) << media::SourceName(kind) << ": " << error;
    return path;
  }

  std::string dir_;
};

TEST_P(PresetMatrix, EverySourceComesOutRightOnAPsp) {
  const Preset& p = Presets()[static_cast<std::size_t>(GetParam() - 1)];
  std::vector<std::string> sources, twoPassSources;
  std::map<SourceKind, std::string> sourcePath;
  for (SourceKind kind : p.Sources) sources.push_back(sourcePath[kind] = Make(kind));
  for (SourceKind kind : TwoPassSources) twoPassSources.push_back(sourcePath[kind] = Make(kind));
  ASSERT_FALSE(HasFailure());
  // Second 2: clear of the flash at 1; past the end of the two-second clip,
  // which gives its last picture.
  const media::RunResult run = Convert(p, sources, 2, false);
  ASSERT_FALSE(run.timedOut);
  // Files without a moving picture are skipped and fail no conversion;
  // named on the command line, they were not converted as asked.
  const std::string said = run.out + run.err;
  const bool skipped = said.find("skipped: no video") != std::string::npos;
  EXPECT_EQ(run.exitCode, skipped ? 1 : 0) << said;
  EXPECT_NE(said.find(" converted, 0 failed, "), std::string::npos) << said;
  EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
  // A TV recording in two passes: both see the same frames.
  const media::RunResult twoPass = Convert(p, twoPassSources, 2, true);
  ASSERT_FALSE(twoPass.timedOut);
  EXPECT_EQ(twoPass.exitCode, 0) << twoPass.out << twoPass.err;

  std::vector<SourceKind> all = p.Sources;
  all.insert(all.end(), TwoPassSources.begin(), TwoPassSources.end());
  Worst worst;
  for (SourceKind kind : all) {
    const media::SourceInfo& source = media::Info(kind);
    SCOPED_TRACE("preset " + std::to_string(p.Number) + ", " + source.name);
    const std::string out = dir_ + "/out/" + source.name + ".mp4";
    const std::string thumb = dir_ + "/out/" + source.name + ".jpg";
    if (!source.hasPicture) {
      EXPECT_NE(run.out.find(std::string(source.name) + source.extension + " -> " + source.name +
                             ".mp4  pass 1/1  skipped: no video"),
                std::string::npos)
          << run.out;
      EXPECT_FALSE(fs::exists(out));
      EXPECT_FALSE(fs::exists(thumb));
      continue;
    }
    std::string error;
    const auto facts = media::ProbeStreams(out, &error);
    ASSERT_TRUE(facts) << error;

    // What the PSP plays: the preset's frame, 4:2:0, H.264 Main or MPEG-4
    // Simple at the lowest level that holds it, stereo AAC at the preset's
    // rate, one picture and at most one sound. Square pixels, but for the
    // TV frame, which is anamorphic 16:9.
    const bool tvFrame = p.Width == 720 && p.Height == 480;
    const media::Rational pixels = tvFrame ? media::Rational{32, 27} : media::Rational{1, 1};
    EXPECT_NE(facts->formatName.find("mp4"), std::string::npos);
    EXPECT_EQ(facts->videoCodec, p.Codec);
    EXPECT_EQ(facts->width, p.Width);
    EXPECT_EQ(facts->height, p.Height);
    EXPECT_TRUE(facts->sampleAspect == pixels || (!tvFrame && !facts->sampleAspect.Valid()))
        << facts->sampleAspect.Text();
    EXPECT_EQ(facts->pixFmt, "yuv420p");
    EXPECT_EQ(facts->videoProfile, std::string(p.Codec) == "h264" ? "Main" : "Simple Profile");
    EXPECT_EQ(facts->videoLevel, p.Level);
    worst.Level = facts->videoLevel;
    EXPECT_EQ(facts->videoStreams, 1);
    EXPECT_EQ(facts->subtitleStreams, 0);
    EXPECT_EQ(facts->audioStreams, source.audioTracks > 0 ? 1 : 0);
    if (source.audioTracks > 0) {
      EXPECT_EQ(facts->audioCodec, "aac");
      EXPECT_EQ(facts->channels, 2);
      EXPECT_EQ(facts->sampleRate, p.SampleRate);
    }
    // SD colours, said so; no HDR tag left.
    EXPECT_EQ(facts->colorSpace, "smpte170m");
    EXPECT_EQ(facts->colorTransfer, "smpte170m");
    EXPECT_EQ(facts->colorPrimaries, "smpte170m");
    EXPECT_EQ(facts->colorRange, "tv");
    // The asked rate, in its NTSC form from an NTSC source.
    const media::Rational rate = IsNtsc(source.frameRate) ? media::Rational{p.Fps * 1000LL, 1001}
                                                          : media::Rational{p.Fps, 1};
    EXPECT_TRUE(facts->avgFrameRate == rate)
        << facts->avgFrameRate.Text() << " for " << rate.Text();
    EXPECT_NEAR(facts->durationSeconds, source.durationSeconds, 0.25);
    // Every track starts in its stream: a player that reads no edit list
    // keeps sync.
    const auto emptyEdit = media::HasEmptyEdit(out, &error);
    ASSERT_TRUE(emptyEdit) << error;
    EXPECT_FALSE(*emptyEdit);

    // The shape: a circle stays round as the frame is shown, the bars are
    // black, the greys and the white keep their levels (HDR tone-mapped).
    const auto shape = media::MeasureRoundness(out, &error);
    ASSERT_TRUE(shape) << error;
    EXPECT_NEAR(shape->diskRatio, 1.0, 0.03);
    // A player that ignores the aspect shows square pixels rightly too.
    if (!tvFrame) {
      EXPECT_NEAR(shape->squarePixelRatio, 1.0, 0.03);
    }
    EXPECT_TRUE(shape->barsBlack);
    EXPECT_NEAR(shape->pictureAspect, media::DisplayAspect(kind),
                0.03 * media::DisplayAspect(kind));
    EXPECT_NEAR(shape->backgroundLuma, media::kBackgroundGrey, 8);
    EXPECT_GT(shape->diskLuma, 190);
    worst.Shape = std::max(worst.Shape, std::abs(shape->diskRatio - 1.0));
    // 75 % bars as a BT.601 player shows them. BT.709 values shown so are
    // 18 and more off (cyan's green 209 for 191); MPEG-4 at these rates
    // leaves up to a dozen in the blue bar.
    if (*source.bars) {
      const auto colour = media::ColourBarError(out, *shape, &error);
      ASSERT_TRUE(colour) << error;
      EXPECT_LE(*colour, 15) << "bars off by " << *colour;
      worst.Colour = std::max(worst.Colour, *colour);
    }

    // Sync: the flash and the beep within half an output frame.
    if (source.audioTracks > 0) {
      const auto sync = media::MeasureSync(out, &error);
      ASSERT_TRUE(sync) << error;
      EXPECT_LT(std::abs(sync->offsetSeconds), 0.5 / rate.Value()) << sync->offsetSeconds;
      worst.Sync = std::max(worst.Sync, std::abs(sync->offsetSeconds));
      // Each side as loud as its side of the source; mono as loud on both
      // sides; a mix of more channels never past full scale nor louder
      // than the loudest of them.
      const auto peaks = media::ChannelPeaks(out, &error);
      ASSERT_TRUE(peaks) << error;
      const auto sourcePeaks = media::ChannelPeaks(sourcePath.at(kind), &error);
      ASSERT_TRUE(sourcePeaks) << error;
      ASSERT_EQ(peaks->size(), 2u);
      for (std::size_t side = 0; side < 2; ++side) {
        const double level = (*peaks)[side];
        EXPECT_LT(level, 0.99);
        if (sourcePeaks->size() <= 2) {
          const double in = (*sourcePeaks)[std::min(side, sourcePeaks->size() - 1)];
          EXPECT_NEAR(20 * std::log10(level / in), 0, 1.0) << "side " << side;
        } else {
          const double loudest = *std::max_element(sourcePeaks->begin(), sourcePeaks->end());
          EXPECT_LT(20 * std::log10(level / loudest), 1.0) << "side " << side;
          EXPECT_GT(20 * std::log10(level / loudest), -12.0) << "side " << side;
        }
      }
    }
    // The first audio track, not the one with more channels.
    if (kind == SourceKind::TwoAudio) {
      const auto hz = media::DominantFrequencyHz(out, &error);
      ASSERT_TRUE(hz) << error;
      EXPECT_NEAR(*hz, 440, 20);
    }
    if (source.interlaced) {
      // No combed frames: full size by idet, smaller by the ghost of the
      // moving bar's edge.
      if (p.Width == 720) {
        const auto combed = media::CombedFraction(out, &error);
        ASSERT_TRUE(combed) << error;
        EXPECT_LT(*combed, 0.05);
        worst.Combed = std::max(worst.Combed, *combed);
      } else {
        const auto edge = media::BarEdgeWidthPx(out, &error);
        ASSERT_TRUE(edge) << error;
        EXPECT_LT(*edge, 2.0);
        worst.GhostEdge = std::max(worst.GhostEdge, *edge);
      }
      // Each field a moment: 50i and 60i keep their motion where the
      // output rate has room for it.
      const auto repeats = media::RepeatedFrameFraction(out, &error);
      ASSERT_TRUE(repeats) << error;
      EXPECT_LT(*repeats, 0.05);
      worst.Repeats = std::max(worst.Repeats, *repeats);
    }
    // No second of video well over the asked rate: H.264 within a tenth.
    // MPEG-4's own rate control swings wider on a three-second clip whose
    // flash forces a key frame; its cap keeps it within a quarter.
    const auto peak = media::PeakOneSecondKbps(out, &error);
    ASSERT_TRUE(peak) << error;
    EXPECT_LE(*peak, (std::string(p.Codec) == "h264" ? 1.1 : 1.25) * p.VideoKbps);
    worst.PeakRatio = std::max(worst.PeakRatio, *peak / p.VideoKbps);

    // The side thumbnail: 160x120, the picture's shape kept.
    const auto thumbShape = media::MeasureRoundness(thumb, &error, 0);
    ASSERT_TRUE(thumbShape) << error;
    EXPECT_EQ(thumbShape->frameWidth, 160);
    EXPECT_EQ(thumbShape->frameHeight, 120);
    EXPECT_NEAR(thumbShape->diskRatio, 1.0, 0.05);  // a few pixels across
  }
  std::printf("preset %d (%s %dx%d %d fps %d kbps): shape error %.1f %%, sync %.1f ms, ", p.Number,
              p.Codec, p.Width, p.Height, p.Fps, p.VideoKbps, worst.Shape * 100, worst.Sync * 1000);
  if (worst.Combed >= 0) std::printf("combed %.0f %% (idet), ", worst.Combed * 100);
  if (worst.GhostEdge >= 0) std::printf("ghost edge %.1f px, ", worst.GhostEdge);
  std::printf("repeated frames %.0f %%, colour error %.1f, peak %.2fx, level %s\n",
              worst.Repeats * 100, worst.Colour, worst.PeakRatio,
              LevelText(p, worst.Level).c_str());
}

INSTANTIATE_TEST_SUITE_P(Shipped, PresetMatrix, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Preset" + std::to_string(info.param);
                         });

// A small folder of its own with an empty settings file; removed at the end.
struct Scratch {
  std::string Dir;
  Scratch() {
    char name[] = "/tmp/tarnick-matrix-XXXXXX";
    if (::mkdtemp(name)) Dir = name;
    std::ofstream(Dir + "/Tarnick.ini").flush();
  }
  ~Scratch() {
    if (!Dir.empty()) fs::remove_all(Dir);
  }
  media::RunResult Convert(const std::string& clip, int preset, int second,
                           const std::string& out) {
    return media::Run(
        {CliProgram(), "--settings", Dir + "/Tarnick.ini", "--profile",
         std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt", "--preset", std::to_string(preset),
         "--thumbnail", std::to_string(second), "-o", Dir + "/" + out, clip},
        300);
  }
};

// A thumbnail second past the end of a clip takes its last picture.
TEST(ThumbnailPastTheEnd, TakesTheLastPicture) {
  if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0)
    GTEST_SKIP() << "ffmpeg is needed";
  Scratch s;
  const std::string clip = s.Dir + "/short.mp4";
  std::string error;
  ASSERT_TRUE(media::MakeSource(SourceKind::TwoSeconds, clip, &error)) << error;
  const media::RunResult run = s.Convert(clip, 7, 5, "out");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const auto shape = media::MeasureRoundness(s.Dir + "/out/short.jpg", &error, 0);
  ASSERT_TRUE(shape) << error;
  EXPECT_EQ(shape->frameWidth, 160);
  EXPECT_EQ(shape->frameHeight, 120);
  EXPECT_NEAR(shape->diskRatio, 1.0, 0.05);
}

// A screen recording of a variable rate holds its first frame until 2.5 s
// (dark), then shows a white screen; its timeline starts at ten seconds. The
// thumbnail of a second shows the picture on screen at that second of the
// source.
TEST(ThumbnailSecond, ShowsThePictureOnScreenAtThatSecond) {
  if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0)
    GTEST_SKIP() << "ffmpeg is needed";
  Scratch s;
  const std::string clip = s.Dir + "/screen.ts";
  const media::RunResult made =
      media::Run({media::FfmpegProgram(), "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                  "color=c=0x202020:s=320x240:r=30:d=4,drawbox=c=white:t=fill:enable='gte(t,2.5)',"
                  "select='eq(n,0)+gte(t,2.5)'",
                  "-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast",
                  "-output_ts_offset", "10", clip},
                 120);
  ASSERT_TRUE(made.Ok()) << made.err;
  for (const auto& [second, bright] : std::vector<std::pair<int, bool>>{{1, false}, {3, true}}) {
    const std::string out = "out" + std::to_string(second);
    const media::RunResult run = s.Convert(clip, 7, second, out);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    std::string error;
    const auto image = media::DecodeGreyFrame(s.Dir + "/" + out + "/screen.jpg", 0, &error);
    ASSERT_TRUE(image) << error;
    double sum = 0;
    for (int v : image->pixels) sum += v;
    const double mean = sum / static_cast<double>(image->pixels.size());
    if (bright) {
      EXPECT_GT(mean, 200) << "second " << second;
    } else {
      EXPECT_LT(mean, 60) << "second " << second;
    }
  }
}

// Sources damaged as downloads and disks damage them, and a whole one,
// through the real encoder: what a damaged source gives is kept and told
// with where it ends, counted apart, and the exit is 1; a file without
// video named on the command line also makes it 1.
TEST(DamagedSource, IsKeptToldAndCountedApart) {
  if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0)
    GTEST_SKIP() << "ffmpeg is needed";
  Scratch s;
  const std::string whole = s.Dir + "/whole.mkv";
  const media::RunResult made = media::Run({media::FfmpegProgram(),
                                            "-nostdin",
                                            "-v",
                                            "error",
                                            "-y",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "testsrc2=s=320x240:r=25:d=10",
                                            "-f",
                                            "lavfi",
                                            "-i",
                                            "sine=d=10",
                                            "-c:v",
                                            "libx264",
                                            "-preset",
                                            "ultrafast",
                                            "-c:a",
                                            "aac",
                                            "-shortest",
                                            whole},
                                           120);
  ASSERT_TRUE(made.Ok()) << made.err;
  std::string bytes;
  {
    std::ifstream in(whole, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_GT(bytes.size(), 100000u);
  // Cut at 60 %, as a download that stopped; and with bytes flipped in its
  // middle half, as a bad disk gives them.
  std::ofstream(s.Dir + "/cut.mkv", std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);
  std::string flipped = bytes;
  for (std::size_t i = flipped.size() / 4; i < flipped.size() * 3 / 4; i += 997)
    flipped[i] = static_cast<char>(~flipped[i]);
  std::ofstream(s.Dir + "/flipped.mkv", std::ios::binary) << flipped;
  const media::RunResult song = media::Run({media::FfmpegProgram(), "-nostdin", "-v", "error", "-y",
                                            "-f", "lavfi", "-i", "sine=d=2", s.Dir + "/song.m4a"},
                                           60);
  ASSERT_TRUE(song.Ok()) << song.err;

  auto convert = [&](std::vector<std::string> sources) {
    std::vector<std::string> args{CliProgram(),
                                  "--settings",
                                  s.Dir + "/Tarnick.ini",
                                  "--profile",
                                  std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt",
                                  "--preset",
                                  "1",
                                  "--no-thumbnail",
                                  "--json",
                                  "-o",
                                  s.Dir + "/out"};
    for (auto& source : sources) args.push_back(source[0] == '-' ? source : s.Dir + "/" + source);
    return media::Run(args, 300);
  };
  const media::RunResult run = convert({"cut.mkv", "flipped.mkv", "whole.mkv"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("1 converted, 0 failed, 0 skipped, 2 converted from a damaged source"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(R"("damaged":"damaged source: it ends at 6.)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(R"("damaged":"damaged source: parts of it do not decode")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(R"("damaged":2)"), std::string::npos) << run.out;
  for (const char* kept : {"cut", "flipped", "whole"}) {
    std::string error;
    const auto facts = media::ProbeStreams(s.Dir + "/out/" + kept + ".mp4", &error);
    EXPECT_TRUE(facts) << kept << ": " << error;
  }

  // A sound file found in a folder is skipped as nothing to convert; the
  // same file named itself was not converted as asked.
  const media::RunResult named = convert({"song.m4a"});
  EXPECT_EQ(named.exitCode, 1) << named.err;
  const media::RunResult dry = convert({"--dry-run", "song.m4a"});
  EXPECT_EQ(dry.exitCode, 1) << dry.err;
  fs::create_directories(s.Dir + "/songs");
  fs::rename(s.Dir + "/song.m4a", s.Dir + "/songs/song.m4a");
  const media::RunResult found = convert({"songs"});
  EXPECT_EQ(found.exitCode, 0) << found.err;
}

// A camera's MJPEG stream tells no field order, so its picture goes
// through the deinterlacer; its frames, all whole, come out of the
// program's chain exactly as out of the same chain without it.
TEST(Deinterlacer, LeavesWholeFramesBitIdentical) {
  if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0)
    GTEST_SKIP() << "ffmpeg is needed";
  Scratch s;
  const std::string clip = s.Dir + "/camera.mjpeg";
  std::string error;
  ASSERT_TRUE(media::MakeSource(SourceKind::MjpegStream, clip, &error)) << error;
  const media::RunResult dry =
      media::Run({CliProgram(), "--settings", s.Dir + "/Tarnick.ini", "--profile",
                  std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt", "--preset", "6",
                  "--no-thumbnail", "--dry-run", "-o", s.Dir + "/out", clip},
                 60);
  ASSERT_TRUE(dry.Ok()) << dry.err;
  const std::string key = " -vf ";
  const auto at = dry.out.find(key);
  ASSERT_NE(at, std::string::npos) << dry.out;
  const std::string chain =
      dry.out.substr(at + key.size(), dry.out.find(' ', at + key.size()) - at - key.size());
  const std::string deinterlace = "bwdif=mode=send_field:deint=interlaced,";
  ASSERT_EQ(chain.rfind(deinterlace, 0), 0u) << chain;
  auto frames = [&](const std::string& filters) {
    return media::Run({media::FfmpegProgram(), "-nostdin", "-v", "error", "-i", clip, "-vf",
                       filters, "-f", "framemd5", "-"},
                      120);
  };
  const media::RunResult with = frames(chain);
  const media::RunResult without = frames(chain.substr(deinterlace.size()));
  ASSERT_TRUE(with.Ok() && without.Ok()) << with.err << without.err;
  EXPECT_GT(with.out.size(), 1000u);
  EXPECT_EQ(with.out, without.out);
}

}  // namespace
}  // namespace tarnick
