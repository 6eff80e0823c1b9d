#include <gtest/gtest.h>

#include "engine/SourceProbe.h"

namespace tarnick {
namespace {

ProbedStream Video(int index, int w, int h) {
  ProbedStream s;
  s.Index = index;
  s.Type = "video";
  s.Codec = "h264";
  s.Width = w;
  s.Height = h;
  s.AverageRate = {30, 1};
  s.BaseRate = {30, 1};
  s.FieldOrder = "progressive";
  return s;
}

ProbedStream Audio(int index, bool isDefault) {
  ProbedStream s;
  s.Index = index;
  s.Type = "audio";
  s.Codec = "aac";
  s.Default = isDefault;
  return s;
}

TEST(SourceProbe, RationalsAsTheProbeWritesThem) {
  EXPECT_EQ(ParseRational("30000/1001"), (Rational{30000, 1001}));
  EXPECT_EQ(ParseRational("32:27"), (Rational{32, 27}));
  EXPECT_EQ(ParseRational("25"), (Rational{25, 1}));
  for (const char* bad : {"0/0", "0:1", "", "/", "30/", "a/b", "-1/2", "1/2x"})
    EXPECT_FALSE(ParseRational(bad).has_value()) << bad;
  EXPECT_EQ((Rational{30000, 1001}).Text(), "30000/1001");
  EXPECT_EQ((Rational{15, 1}).Text(), "15");
}

TEST(SourceProbe, NtscRatesAreTheThousandAndOneFamily) {
  for (Rational r : {Rational{30000, 1001}, Rational{24000, 1001}, Rational{60000, 1001},
                     Rational{15000, 1001}, Rational{2997, 100}})
    EXPECT_TRUE(IsNtscRate(r)) << r.Text();
  for (Rational r : {Rational{30, 1}, Rational{25, 1}, Rational{24, 1}, Rational{50, 1},
                     Rational{2700, 113}, Rational{}})
    EXPECT_FALSE(IsNtscRate(r)) << r.Text();
}

// The picture is the first video that is not a cover; the sound the
// default audio track, else the first; a source with no moving picture is
// told apart.
TEST(SourceProbe, StreamsAndWhatHasNoVideo) {
  struct Case {
    const char* name;
    ProbedSource source;
    ProbeVerdict verdict;
    int video, audio;
  };
  ProbedStream cover = Video(0, 600, 600);
  cover.Codec = "mjpeg";
  cover.AttachedPicture = true;
  ProbedStream subtitle;
  subtitle.Index = 1;
  subtitle.Type = "subtitle";
  ProbedStream oneFrame = Video(0, 640, 480);
  oneFrame.Frames = 1;
  ProbedStream ansi = Video(0, 640, 400);
  ansi.Codec = "ansi";
  const std::vector<Case> cases{
      {"film",
       {"matroska,webm", 10, {Video(0, 640, 480), Audio(1, true)}},
       ProbeVerdict::Video,
       0,
       1},
      {"cover first",
       {"mov,mp4,m4a,3gp,3g2,mj2",
        10,
        {cover, subtitle, Video(2, 640, 480), Audio(3, false), Audio(4, true)}},
       ProbeVerdict::Video,
       2,
       4},
      {"no default",
       {"matroska,webm", 10, {Video(0, 640, 480), Audio(1, false), Audio(2, false)}},
       ProbeVerdict::Video,
       0,
       1},
      {"silent", {"avi", 10, {Video(0, 640, 480)}}, ProbeVerdict::Video, 0, -1},
      {"song with cover", {"mp3", 200, {Audio(0, true), cover}}, ProbeVerdict::NoVideo, -1, 0},
      {"song", {"mp3", 200, {Audio(0, false)}}, ProbeVerdict::NoVideo, -1, 0},
      {"photo", {"jpeg_pipe", std::nullopt, {Video(0, 320, 240)}}, ProbeVerdict::NoVideo, -1, -1},
      {"numbered pictures", {"image2", 1, {Video(0, 320, 240)}}, ProbeVerdict::NoVideo, -1, -1},
      {"text", {"tty", 0.04, {ansi}}, ProbeVerdict::NoVideo, -1, -1},
      {"one frame", {"mov,mp4,m4a,3gp,3g2,mj2", 0.04, {oneFrame}}, ProbeVerdict::NoVideo, -1, -1},
      {"subtitles only", {"srt", 60, {subtitle}}, ProbeVerdict::NoVideo, -1, -1},
  };
  for (const Case& c : cases) {
    const SourceProbe p = DescribeSource(c.source);
    EXPECT_EQ(p.Verdict, c.verdict) << c.name;
    EXPECT_EQ(p.VideoStream, c.video) << c.name;
    EXPECT_EQ(p.AudioStream, c.audio) << c.name;
    EXPECT_EQ(p.DurationSeconds, c.source.DurationSeconds) << c.name;
  }
}

// The shape a player shows: stored size, sample aspect, then the turn.
TEST(SourceProbe, DisplayShapeRateAndFields) {
  struct Case {
    const char* name;
    ProbedStream video;
    double width, height;
  };
  ProbedStream dvd = Video(0, 720, 480);
  dvd.SampleAspect = {32, 27};
  ProbedStream phone = Video(0, 1920, 1080);
  phone.Rotation = -90;
  ProbedStream upside = Video(0, 1920, 1080);
  upside.Rotation = 180;
  ProbedStream turnedDvd = dvd;
  turnedDvd.Rotation = 270;
  const std::vector<Case> cases{
      {"square", Video(0, 640, 480), 640, 480},
      {"anamorphic", dvd, 720.0 * 32 / 27, 480},
      {"phone", phone, 1080, 1920},
      {"upside down", upside, 1920, 1080},
      {"turned anamorphic", turnedDvd, 480, 720.0 * 32 / 27},
  };
  for (const Case& c : cases) {
    const SourceProbe p = DescribeSource({"mov", 10, {c.video}});
    EXPECT_DOUBLE_EQ(p.DisplayWidth, c.width) << c.name;
    EXPECT_DOUBLE_EQ(p.DisplayHeight, c.height) << c.name;
  }

  ProbedStream vfr = Video(0, 640, 480);
  vfr.AverageRate = {2700, 113};
  vfr.BaseRate = {30, 1};
  EXPECT_EQ(DescribeSource({"mkv", 10, {vfr}}).FrameRate, (Rational{2700, 113}));
  vfr.AverageRate = {};
  EXPECT_EQ(DescribeSource({"mkv", 10, {vfr}}).FrameRate, (Rational{30, 1}));

  for (const char* order : {"tt", "bb", "tb", "bt"}) {
    ProbedStream v = Video(0, 720, 480);
    v.FieldOrder = order;
    EXPECT_TRUE(DescribeSource({"mpeg", 10, {v}}).Interlaced) << order;
  }
  for (const char* order : {"progressive", "unknown", ""}) {
    ProbedStream v = Video(0, 720, 480);
    v.FieldOrder = order;
    EXPECT_FALSE(DescribeSource({"mpeg", 10, {v}}).Interlaced) << order;
  }
}

}  // namespace
}  // namespace tarnick
