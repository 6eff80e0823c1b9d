// Every shipped preset, run by tarnick-cli with the real ffmpeg on short
// clips of the kinds users bring (shapes, rates, interlace, tracks, no
// picture), and each output measured: PSP limits, shape, sync, combing,
// the kept track, the one-second rate peaks and the thumbnail's shape.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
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
  std::vector<SourceKind> Sources;
};

// Each preset gets several kinds, each kind at least one preset; every
// preset rate (30, 24, 15) sees sources of 60, 30, 29.97, 25 and 23.976.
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
       {K::FourThree, K::Wide1080p2997With51, K::Vertical, K::Rotated}},
      {2,
       "h264",
       480,
       272,
       30,
       768,
       48000,
       {K::Hd60, K::Pal25, K::Film2398, K::TwoAudio, K::Hevc10}},
      {3,
       "h264",
       368,
       208,
       24,
       384,
       44100,
       {K::Hd60, K::FourThree, K::Wide1080p2997With51, K::Pal25, K::Film2398}},
      {4, "mpeg4", 480, 272, 30, 768, 48000, {K::InterlacedDvd, K::Mono8k}},
      {5, "mpeg4", 320, 240, 30, 512, 44100, {K::Vfr, K::NoAudio}},
      {6,
       "mpeg4",
       320,
       240,
       15,
       256,
       24000,
       {K::Hd60, K::FourThree, K::Wide1080p2997With51, K::Pal25, K::Film2398}},
      {7,
       "mpeg4",
       160,
       120,
       15,
       128,
       24000,
       {K::TwoSeconds, K::AudioOnly, K::StillPicture, K::TextFile}},
      {8, "mpeg4", 720, 480, 30, 768, 48000, {K::InterlacedDvd, K::Vertical}},
  };
  return presets;
}

bool IsNtsc(const media::Rational& r) {
  return r.Valid() && r.den == 1001;
}

// What one preset measured, for the closing summary.
struct Worst {
  double Shape = 0, Sync = 0, PeakRatio = 0;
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
                           int thumbnailSecond) {
    std::vector<std::string> args{std::string(TARNICK_BIN_DIR) + "/tarnick-cli",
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
    args.insert(args.end(), sources.begin(), sources.end());
    return media::Run(args, 600);
  }

  std::string dir_;
};

TEST_P(PresetMatrix, EverySourceComesOutRightOnAPsp) {
  const Preset& p = Presets()[static_cast<std::size_t>(GetParam() - 1)];
  std::vector<std::string> sources;
  for (SourceKind kind : p.Sources) {
    std::string error;
    const std::string path = dir_ + "/" + media::SourceName(kind) + media::SourceExtension(kind);
    ASSERT_TRUE(media::MakeSource(kind, path, &error)) << media::SourceName(kind) << ": " << error;
    sources.push_back(path);
  }
  // Second 2: clear of the flash at 1; past the end of the two-second clip,
  // which gives its last picture.
  const media::RunResult run = Convert(p, sources, 2);
  ASSERT_FALSE(run.timedOut);
  // Files without a moving picture are skipped, and fail nothing.
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;

  Worst worst;
  for (SourceKind kind : p.Sources) {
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

    // What the PSP plays: the preset's frame with square pixels, 4:2:0,
    // H.264 Main at the lowest level that holds it or MPEG-4 Simple,
    // stereo AAC at the preset's rate, one picture and at most one sound.
    EXPECT_NE(facts->formatName.find("mp4"), std::string::npos);
    EXPECT_EQ(facts->videoCodec, p.Codec);
    EXPECT_EQ(facts->width, p.Width);
    EXPECT_EQ(facts->height, p.Height);
    const media::Rational square{1, 1};
    EXPECT_TRUE(!facts->sampleAspect.Valid() || facts->sampleAspect == square)
        << facts->sampleAspect.Text();
    EXPECT_EQ(facts->pixFmt, "yuv420p");
    if (std::string(p.Codec) == "h264") {
      EXPECT_EQ(facts->videoProfile, "Main");
      EXPECT_EQ(facts->videoLevel, 21);
      worst.Level = facts->videoLevel;
    } else {
      EXPECT_EQ(facts->videoProfile, "Simple Profile");
    }
    EXPECT_EQ(facts->videoStreams, 1);
    EXPECT_EQ(facts->subtitleStreams, 0);
    EXPECT_EQ(facts->audioStreams, source.audioTracks > 0 ? 1 : 0);
    if (source.audioTracks > 0) {
      EXPECT_EQ(facts->audioCodec, "aac");
      EXPECT_EQ(facts->channels, 2);
      EXPECT_EQ(facts->sampleRate, p.SampleRate);
    }
    // The asked rate, in its NTSC form from an NTSC source.
    const media::Rational rate = IsNtsc(source.frameRate) ? media::Rational{p.Fps * 1000LL, 1001}
                                                          : media::Rational{p.Fps, 1};
    EXPECT_TRUE(facts->avgFrameRate == rate)
        << facts->avgFrameRate.Text() << " for " << rate.Text();
    EXPECT_NEAR(facts->durationSeconds, source.durationSeconds, 0.25);

    // The shape: a circle stays round, the bars are black.
    const auto shape = media::MeasureRoundness(out, &error);
    ASSERT_TRUE(shape) << error;
    EXPECT_NEAR(shape->diskRatio, 1.0, 0.03);
    EXPECT_NEAR(shape->squarePixelRatio, 1.0, 0.03);  // a player that ignores the aspect
    EXPECT_TRUE(shape->barsBlack);
    EXPECT_NEAR(shape->pictureAspect, media::DisplayAspect(kind),
                0.03 * media::DisplayAspect(kind));
    worst.Shape = std::max(worst.Shape, std::abs(shape->diskRatio - 1.0));

    // Sync: the flash and the beep within half an output frame.
    if (source.audioTracks > 0) {
      const auto sync = media::MeasureSync(out, &error);
      ASSERT_TRUE(sync) << error;
      EXPECT_LT(std::abs(sync->offsetSeconds), 0.5 / rate.Value()) << sync->offsetSeconds;
      worst.Sync = std::max(worst.Sync, std::abs(sync->offsetSeconds));
    }
    // The first audio track, not the one with more channels.
    if (kind == SourceKind::TwoAudio) {
      const auto hz = media::DominantFrequencyHz(out, &error);
      ASSERT_TRUE(hz) << error;
      EXPECT_NEAR(*hz, 440, 20);
    }
    // No combed frames: full size by idet, smaller by the ghost of the
    // moving bar's edge.
    if (source.interlaced) {
      if (p.Width == 720) {
        const auto combed = media::CombedFraction(out, &error);
        ASSERT_TRUE(combed) << error;
        EXPECT_LT(*combed, 0.05);
      } else {
        const auto edge = media::BarEdgeWidthPx(out, &error);
        ASSERT_TRUE(edge) << error;
        EXPECT_LT(*edge, 2.0);
      }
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
  std::printf("preset %d (%s %dx%d %d fps %d kbps): shape error %.1f %%, sync %.1f ms, peak %.2fx",
              p.Number, p.Codec, p.Width, p.Height, p.Fps, p.VideoKbps, worst.Shape * 100,
              worst.Sync * 1000, worst.PeakRatio);
  if (worst.Level) std::printf(", level %.1f", worst.Level / 10.0);
  std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(Shipped, PresetMatrix, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Preset" + std::to_string(info.param);
                         });

// A thumbnail second past the end of a clip takes its last picture.
TEST(ThumbnailPastTheEnd, TakesTheLastPicture) {
  if (media::Run({media::FfmpegProgram(), "-version"}, 30).exitCode != 0)
    GTEST_SKIP() << "ffmpeg is needed";
  char name[] = "/tmp/tarnick-matrix-XXXXXX";
  ASSERT_NE(::mkdtemp(name), nullptr);
  const std::string dir = name;
  std::ofstream(dir + "/Tarnick.ini").flush();
  const std::string clip = dir + "/short.mp4";
  std::string error;
  ASSERT_TRUE(media::MakeSource(SourceKind::TwoSeconds, clip, &error)) << error;
  const media::RunResult run =
      media::Run({std::string(TARNICK_BIN_DIR) + "/tarnick-cli", "--settings", dir + "/Tarnick.ini",
                  "--profile", std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt", "--preset",
                  "7", "--thumbnail", "5", "-o", dir + "/out", clip},
                 300);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  const auto shape = media::MeasureRoundness(dir + "/out/short.jpg", &error, 0);
  ASSERT_TRUE(shape) << error;
  EXPECT_EQ(shape->frameWidth, 160);
  EXPECT_EQ(shape->frameHeight, 120);
  EXPECT_NEAR(shape->diskRatio, 1.0, 0.05);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarnick
