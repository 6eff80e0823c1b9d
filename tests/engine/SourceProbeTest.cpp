/*
 * Checks how DescribeSource turns a ProbedSource (format name, duration or none, streams and, in
 * one test, a start time) into a SourceProbe: which video and audio streams it picks, whether the
 * source counts as video, and the display shape, start offset, frame rate, field order and
 * colours. ParseRational and IsNtscRate are checked on their own first. Each case builds streams
 * with the Video and Audio helpers, changes only the fields it is about, and compares the result
 * field by field, naming the case in every failure message.
 */
#include <gtest/gtest.h>

#include "engine/SourceProbe.h"

namespace tarnick {
namespace {

// A plain progressive H.264 picture at 30/1 for both rates, so a case that changes one field is
// told apart only by that field.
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

// An AAC track; only its default flag varies between cases.
ProbedStream Audio(int index, bool isDefault) {
  ProbedStream s;
  s.Index = index;
  s.Type = "audio";
  s.Codec = "aac";
  s.Default = isDefault;
  return s;
}

// Both the slash and the colon separate the parts, a bare number means over 1, and Text drops a
// denominator of 1 going back.
TEST(SourceProbe, RationalsAsTheProbeWritesThem) {
  EXPECT_EQ(ParseRational("30000/1001"), (Rational{30000, 1001}));
  EXPECT_EQ(ParseRational("32:27"), (Rational{32, 27}));
  EXPECT_EQ(ParseRational("25"), (Rational{25, 1}));
  // Rejected: a zero numerator, an empty or missing part, letters, a sign, and anything left after
  // the number.
  for (const char* bad : {"0/0", "0:1", "", "/", "30/", "a/b", "-1/2", "1/2x"})
    EXPECT_FALSE(ParseRational(bad).has_value()) << bad;
  EXPECT_EQ((Rational{30000, 1001}).Text(), "30000/1001");
  EXPECT_EQ((Rational{15, 1}).Text(), "15");
}

// True for the over-1001 rates and for 2997/100, false for whole rates, for another odd fraction
// and for a default Rational.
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
  // The video and audio fields are the expected stream indexes, with -1 for none.
  struct Case {
    const char* name;
    ProbedSource source;
    ProbeVerdict verdict;
    int video, audio;
  };
  // Flagged as an attached picture, so it is passed over even when it comes first.
  ProbedStream cover = Video(0, 600, 600);
  cover.Codec = "mjpeg";
  cover.AttachedPicture = true;
  ProbedStream subtitle;
  subtitle.Index = 1;
  subtitle.Type = "subtitle";
  // A single counted frame is a still, not a film.
  ProbedStream oneFrame = Video(0, 640, 480);
  oneFrame.Frames = 1;
  // A text codec, which gives no moving picture.
  ProbedStream ansi = Video(0, 640, 400);
  ansi.Codec = "ansi";
  // A one-frame track (a poster, not flagged a cover) before the film.
  ProbedStream poster = Video(0, 600, 600);
  poster.Codec = "mjpeg";
  poster.Default = true;
  poster.Frames = 1;
  ProbedStream film = Video(1, 1280, 720);
  ProbedStream defaultFilm = Video(2, 1280, 720);
  defaultFilm.Default = true;
  // Matroska counts no frames; the poster's length is under two frames.
  ProbedStream mkvPoster = poster;
  mkvPoster.Frames = -1;
  mkvPoster.AverageRate = mkvPoster.BaseRate = {25, 1};
  // At 25 frames a second, 0.063 s is 1.575 frames, so this track counts as a poster and index 1
  // is chosen.
  mkvPoster.DurationSeconds = 0.063;
  ProbedStream mkvFilm = Video(1, 1280, 720);
  mkvFilm.DurationSeconds = 6.02;
  // A pipe of pictures: the probe read more than one.
  ProbedStream pictures = Video(0, 320, 240);
  pictures.Codec = "mjpeg";
  // Two packets read make a picture stream move; one makes it a photo.
  pictures.ReadPackets = 2;
  ProbedStream picture = pictures;
  picture.ReadPackets = 1;
  // Each source is a format name, its length in seconds (none for a pipe) and its streams.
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
      {"photo", {"jpeg_pipe", std::nullopt, {picture}}, ProbeVerdict::NoVideo, -1, -1},
      {"photo, frames not read",
       {"jpeg_pipe", std::nullopt, {Video(0, 320, 240)}},
       ProbeVerdict::NoVideo,
       -1,
       -1},
      {"one numbered picture", {"image2", 0.04, {picture}}, ProbeVerdict::NoVideo, -1, -1},
      {"camera's MJPEG stream",
       {"jpeg_pipe", std::nullopt, {pictures}},
       ProbeVerdict::Video,
       0,
       -1},
      {"numbered pictures", {"image2", 3, {pictures}}, ProbeVerdict::Video, 0, -1},
      {"poster before the film",
       {"mov,mp4,m4a,3gp,3g2,mj2", 6, {poster, film, Audio(2, true)}},
       ProbeVerdict::Video,
       1,
       2},
      {"poster in Matroska",
       {"matroska,webm", 6, {mkvPoster, mkvFilm}},
       ProbeVerdict::Video,
       1,
       -1},
      {"the default film", {"matroska,webm", 6, {film, defaultFilm}}, ProbeVerdict::Video, 2, -1},
      {"text", {"tty", 0.04, {ansi}}, ProbeVerdict::NoVideo, -1, -1},
      {"one frame", {"mov,mp4,m4a,3gp,3g2,mj2", 0.04, {oneFrame}}, ProbeVerdict::NoVideo, -1, -1},
      {"subtitles only", {"srt", 60, {subtitle}}, ProbeVerdict::NoVideo, -1, -1},
  };
  for (const Case& c : cases) {
    const SourceProbe p = DescribeSource(c.source);
    EXPECT_EQ(p.Verdict, c.verdict) << c.name;
    EXPECT_EQ(p.VideoStream, c.video) << c.name;
    EXPECT_EQ(p.AudioStream, c.audio) << c.name;
    // The length is passed through unchanged, including none.
    EXPECT_EQ(p.DurationSeconds, c.source.DurationSeconds) << c.name;
  }
}

// The shape a player shows: stored size, sample aspect, then the turn.
TEST(SourceProbe, DisplayShapeRateAndFields) {
  // The expected display size in square pixels, after aspect and turn.
  struct Case {
    const char* name;
    ProbedStream video;
    double width, height;
  };
  // 720 stored pixels at 32:27 show as 720 x 32 / 27, about 853.3 wide.
  ProbedStream dvd = Video(0, 720, 480);
  dvd.SampleAspect = {32, 27};
  ProbedStream phone = Video(0, 1920, 1080);
  // A quarter turn either way swaps width and height; a half turn leaves them.
  phone.Rotation = -90;
  ProbedStream upside = Video(0, 1920, 1080);
  upside.Rotation = 180;
  ProbedStream turnedDvd = dvd;
  // Aspect is applied before the turn, so the stretched width becomes the height.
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

  // A TV recording's sound starts a little before its picture.
  ProbedStream late = Video(0, 1920, 1080);
  late.StartSeconds = 601.4;
  ProbedStream early = Audio(1, false);
  early.StartSeconds = 601.378667;
  // With the format's start given, the offset is 601.4 - 601.378667 = 0.021333 s; without it the
  // offset is 0.
  EXPECT_NEAR(DescribeSource({"mpegts", 3, {late, early}, 601.378667}).VideoStartSeconds, 0.021333,
              1e-9);
  EXPECT_EQ(DescribeSource({"mpegts", 3, {late, early}}).VideoStartSeconds, 0);

  // The frame rate is the average rate when there is one, else the base rate.
  ProbedStream vfr = Video(0, 640, 480);
  vfr.AverageRate = {2700, 113};
  vfr.BaseRate = {30, 1};
  EXPECT_EQ(DescribeSource({"mkv", 10, {vfr}}).FrameRate, (Rational{2700, 113}));
  vfr.AverageRate = {};
  EXPECT_EQ(DescribeSource({"mkv", 10, {vfr}}).FrameRate, (Rational{30, 1}));

  // Any of the four two-letter orders means interlaced; an RGB pixel format is progressive
  // whatever the tag says.
  struct Fields {
    const char* order;
    const char* pixels;
    FieldOrder fields;
  };
  // DV tells no field order; an RGB picture has no fields.
  for (const Fields& c : std::vector<Fields>{{"tt", "yuv420p", FieldOrder::Interlaced},
                                             {"bb", "yuv411p", FieldOrder::Interlaced},
                                             {"tb", "yuv420p", FieldOrder::Interlaced},
                                             {"bt", "yuv420p", FieldOrder::Interlaced},
                                             {"progressive", "yuv420p", FieldOrder::Progressive},
                                             {"unknown", "yuv411p", FieldOrder::Unknown},
                                             {"", "yuv420p", FieldOrder::Unknown},
                                             {"unknown", "rgb24", FieldOrder::Progressive},
                                             {"", "bgra", FieldOrder::Progressive}}) {
    ProbedStream v = Video(0, 720, 480);
    v.FieldOrder = c.order;
    v.PixelFormat = c.pixels;
    EXPECT_EQ(DescribeSource({"mpeg", 10, {v}}).Fields, c.fields) << c.order << " " << c.pixels;
  }
}

// The colours a picture's values are in: its tags, else HD sizes are
// BT.709 as players take them; full range from the tag or the format;
// PQ and HLG told by the transfer.
TEST(SourceProbe, Colours) {
  struct Case {
    const char* name;
    int w, h;
    const char *space, *range, *pixels, *transfer;
    ColourMatrix matrix;
    bool full;
    Transfer light;
  };
  // A colour-space tag beats the size both ways (640x360 tagged BT.709, 1080p tagged SMPTE 170M);
  // "unknown" counts as no tag; a yuvj format is full range untagged; a BT.2020 transfer that is
  // neither PQ nor HLG stays SDR.
  const std::vector<Case> cases{
      {"DVD", 720, 480, "", "tv", "yuv420p", "", ColourMatrix::Bt601, false, Transfer::Sdr},
      {"tagged HD", 640, 360, "bt709", "tv", "yuv420p", "bt709", ColourMatrix::Bt709, false,
       Transfer::Sdr},
      {"untagged HD", 1920, 1080, "", "", "yuv420p", "", ColourMatrix::Bt709, false, Transfer::Sdr},
      {"untagged 720p", 1280, 720, "unknown", "", "yuv420p", "", ColourMatrix::Bt709, false,
       Transfer::Sdr},
      {"PAL tagged", 720, 576, "bt470bg", "tv", "yuv420p", "", ColourMatrix::Bt601, false,
       Transfer::Sdr},
      {"HD tagged SD", 1920, 1080, "smpte170m", "tv", "yuv420p", "", ColourMatrix::Bt601, false,
       Transfer::Sdr},
      {"camera MJPEG", 640, 480, "bt470bg", "pc", "yuvj422p", "", ColourMatrix::Bt601, true,
       Transfer::Sdr},
      {"untagged JPEG format", 640, 480, "", "", "yuvj420p", "", ColourMatrix::Bt601, true,
       Transfer::Sdr},
      {"screen in RGB", 1920, 1080, "", "pc", "bgr0", "", ColourMatrix::Rgb, true, Transfer::Sdr},
      {"H.264 RGB", 1920, 1080, "gbr", "pc", "gbrp", "", ColourMatrix::Rgb, true, Transfer::Sdr},
      {"HDR10", 3840, 2160, "bt2020nc", "tv", "yuv420p10le", "smpte2084", ColourMatrix::Bt2020,
       false, Transfer::Pq},
      {"HLG", 3840, 2160, "bt2020nc", "tv", "yuv420p10le", "arib-std-b67", ColourMatrix::Bt2020,
       false, Transfer::Hlg},
      {"UHD SDR", 3840, 2160, "bt2020nc", "tv", "yuv420p10le", "bt2020-10", ColourMatrix::Bt2020,
       false, Transfer::Sdr},
  };
  for (const Case& c : cases) {
    ProbedStream v = Video(0, c.w, c.h);
    v.ColourSpace = c.space;
    v.ColourRange = c.range;
    v.PixelFormat = c.pixels;
    v.ColourTransfer = c.transfer;
    // Container "mov", ten seconds, the one stream.
    const SourceProbe p = DescribeSource({"mov", 10, {v}});
    EXPECT_EQ(p.Matrix, c.matrix) << c.name;
    EXPECT_EQ(p.FullRange, c.full) << c.name;
    EXPECT_EQ(p.Light, c.light) << c.name;
  }
}

}  // namespace
}  // namespace tarnick
