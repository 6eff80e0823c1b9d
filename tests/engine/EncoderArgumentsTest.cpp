#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/CommandLine.h"
#include "engine/EncoderArguments.h"
#include "engine/EncoderTable.h"
#include "support/Described.h"

namespace tarnick {
namespace {

using Args = std::vector<std::string>;

// BT.601 values, limited range, and tags that say so: what an SD player
// decodes.
const std::string Sd = ":in_color_matrix=bt601:out_color_matrix=bt601:out_range=tv";
const std::string Tagged =
    ",setparams=range=tv:color_primaries=smpte170m:color_trc=smpte170m:colorspace=smpte170m";

EncoderList Without(std::initializer_list<const char*> names) {
  EncoderList l;
  for (const char* n : {"libx264", "mpeg4", "libxvid", "aac", "libfaac"}) l.Names.insert(n);
  for (const char* n : names) l.Names.erase(n);
  return l;
}

ConversionSettings Settings(int sampleRateIndex, const char* codec) {
  ConversionSettings s;
  s.OutputFolder = "/out";
  SetSampleRateRow(s, sampleRateIndex);
  s.Codec = *CodecOfListName(codec);
  return s;
}

Args Conversion(const ConversionSettings& s, const std::string& source, const std::string& output,
                int passes, int pass, const EncoderList& encoders, const std::string& passLog) {
  EncoderRun r;
  r.Kind = EncoderRunKind::Conversion;
  r.Source = source;
  r.Output = output;
  r.Settings = s;
  r.Passes = passes;
  r.Pass = pass;
  return BuildEncoderArguments(r, encoders, RunPlaces{passLog, ""});
}

Args Thumbnail(EncoderRunKind kind, const std::string& source, const std::string& output,
               int second = 1) {
  EncoderRun r;
  r.Kind = kind;
  r.Source = source;
  r.Output = output;
  r.Settings.ThumbnailSecond = second;
  return BuildEncoderArguments(r, Without({}));
}

// The words after the fixed part "-i src -y [-pass n [-an]] -flags bitexact -s .. -aspect ..".
Args Tail(const Args& a) {
  auto it = std::find(a.begin(), a.end(), "-vcodec");
  return Args(it, a.end());
}

TEST(EncoderArguments, ConversionLineRules) {
  struct Case {
    const char* codec;
    int rateIndex;
    EncoderList encoders;
    Args tail;
  };
  // MPEG-4 Visual runs say their level (320x240 at 15 and 384k: Simple
  // Profile level 3), are held to the asked rate and key every ten seconds.
  const Args mpeg4Rate{"-level", "3",   "-maxrate", "384k", "-bufsize",
                       "48k",    "-bt", "38k",      "-g",   "150"};
  // Stereo, the index first and the program's mark.
  const Args stereoIndexFirst{"-ac",        "2",         "-movflags",
                              "+faststart", "-metadata", "comment=" + std::string(ProgramMark),
                              "/out/a.mp4"};
  auto tail = [&](Args head, bool rate) {
    if (rate) head.insert(head.end(), mpeg4Rate.begin(), mpeg4Rate.end());
    head.insert(head.end(), stereoIndexFirst.begin(), stereoIndexFirst.end());
    return head;
  };
  const std::vector<Case> cases{
      {"MPEG4", 3, Without({"libfaac"}),
       tail({"-vcodec", "mpeg4", "-b:v", "376k", "-acodec", "aac", "-ab", "64k", "-ar", "24000",
             "-pix_fmt", "yuv420p"},
            true)},
      {"MPEG4", 2, Without({}),
       tail({"-vcodec", "mpeg4", "-b:v", "376k", "-acodec", "libfaac", "-ab", "64k", "-ar", "44100",
             "-pix_fmt", "yuv420p"},
            true)},
      {"LIBX264", 0, Without({"libfaac"}),
       // Capped 3 % under the asked rate; 320x240 at 15 fits level 2.1.
       tail({"-vcodec",      "libx264",
             "-b:v",         "372k",
             "-acodec",      "aac",
             "-ab",          "64k",
             "-ar",          "48000",
             "-pix_fmt",     "yuv420p",
             "-profile:v",   "main",
             "-level",       "2.1",
             "-refs",        "2",
             "-x264-params", "b-pyramid=none:vbv-init=0.5:mbtree=0:rc-lookahead=5:ipratio=1.1",
             "-maxrate",     "372k",
             "-bufsize",     "96k"},
            false)},
      // The MP4 muxer refuses xvid's own tag. xvid's one pass is asked for
      // a little less, with a key frame every ten seconds.
      {"LIBXVID", 1, Without({"libfaac"}),
       tail({"-vcodec",  "libxvid", "-b:v",     "372k",    "-acodec", "aac",  "-ab",      "64k",
             "-ar",      "44100",   "-pix_fmt", "yuv420p", "-vtag",   "mp4v", "-maxrate", "384k",
             "-bufsize", "192k",    "-bt",      "38k",     "-g",      "150"},
            false)},
      // No libxvid: the same MPEG-4 Visual stream from ffmpeg's own encoder.
      {"LIBXVID", 1, Without({"libfaac", "libxvid"}),
       tail({"-vcodec", "mpeg4", "-b:v", "376k", "-acodec", "aac", "-ab", "64k", "-ar", "44100",
             "-pix_fmt", "yuv420p"},
            true)},
  };
  for (const Case& c : cases) {
    Args got = Conversion(Settings(c.rateIndex, c.codec), "/v/a.avi", "/out/a.mp4", 1, 1,
                          c.encoders, "/tmp/p/pass");
    EXPECT_EQ(Tail(got), c.tail) << c.codec << " " << c.rateIndex;
    EXPECT_EQ(Args(got.begin(), got.begin() + 3), (Args{"-i", "/v/a.avi", "-y"}));
  }
}

TEST(EncoderArguments, MpegFourRateControlFollowsTheAskedRate) {
  struct Case {
    int kbps, fps, passes;
    Args rate;
  };
  const std::vector<Case> cases{
      {768, 30, 1, {"-maxrate", "768k", "-bufsize", "96k", "-bt", "77k", "-g", "300"}},
      {128, 15, 1, {"-maxrate", "128k", "-bufsize", "16k", "-bt", "13k", "-g", "150"}},
      {3000, 30, 1, {"-maxrate", "3000k", "-bufsize", "375k", "-bt", "300k", "-g", "300"}},
      // Two passes, which spend the buffer more fully, keep a twelfth, but
      // not less than two frames' share.
      {768, 30, 2, {"-maxrate", "768k", "-bufsize", "64k", "-bt", "77k", "-g", "300"}},
      {256, 15, 2, {"-maxrate", "256k", "-bufsize", "34k", "-bt", "26k", "-g", "150"}},
      {128, 15, 2, {"-maxrate", "128k", "-bufsize", "17k", "-bt", "13k", "-g", "150"}},
      // The buffer stays within what the player's decoder takes.
      {6000, 30, 1, {"-maxrate", "6000k", "-bufsize", "640k", "-bt", "600k", "-g", "300"}},
      {12000, 30, 2, {"-maxrate", "12000k", "-bufsize", "640k", "-bt", "1200k", "-g", "300"}},
      // ffmpeg refuses a buffer or a tolerance below one frame's share.
      {100, 5, 1, {"-maxrate", "100k", "-bufsize", "20k", "-bt", "20k", "-g", "50"}},
      {128, 7, 1, {"-maxrate", "128k", "-bufsize", "18k", "-bt", "18k", "-g", "70"}},
      {128, 7, 2, {"-maxrate", "128k", "-bufsize", "37k", "-bt", "18k", "-g", "70"}},
  };
  for (const Case& c : cases) {
    ConversionSettings s = Settings(2, "MPEG4");
    s.VideoKbps = c.kbps;
    s.FrameRate = c.fps;
    for (int pass = 1; pass <= c.passes; ++pass) {
      Args got =
          Conversion(s, "/v/a.avi", "/out/a.mp4", c.passes, pass, Without({}), "/tmp/p/pass");
      auto at = std::find(got.begin(), got.end(), "-maxrate");
      ASSERT_NE(at, got.end()) << c.kbps;
      EXPECT_EQ(Args(at, at + 8), c.rate) << c.kbps << " pass " << pass << "/" << c.passes;
    }
  }
}

// x264 is asked for and capped a little under the asked rate (3 % in one
// pass, 2 % in two); one pass has a quarter second of buffer and plans over five frames without the
// macroblock tree, which would leave the buffer unspent, while two passes
// keep both, as their first pass has planned the rate, and a sixth of a
// second.
TEST(EncoderArguments, X264RateControlFollowsTheRateAndThePasses) {
  const std::string onePass = "b-pyramid=none:vbv-init=0.5:mbtree=0:rc-lookahead=5:ipratio=1.1";
  const std::string twoPasses = "b-pyramid=none:vbv-init=0.5:ipratio=1.1:ratetol=0.25";
  struct Case {
    int kbps, passes, pass;
    const char *cap, *bufsize;
  };
  const std::vector<Case> cases{
      {768, 1, 1, "745k", "192k"}, {768, 2, 1, "753k", "128k"}, {768, 2, 2, "753k", "128k"},
      {384, 1, 1, "372k", "96k"},  {384, 2, 2, "376k", "64k"},  {128, 1, 1, "124k", "32k"},
  };
  for (const Case& c : cases) {
    ConversionSettings s = Settings(2, "LIBX264");
    s.VideoKbps = c.kbps;
    Args got =
        Conversion(s, "/v/a.avi", "/out/a.mp4", c.passes, c.pass, Without({}), "/tmp/p/pass");
    SCOPED_TRACE(std::to_string(c.kbps) + "k pass " + std::to_string(c.pass) + "/" +
                 std::to_string(c.passes));
    const auto b = std::find(got.begin(), got.end(), "-b:v");
    ASSERT_NE(b, got.end());
    EXPECT_EQ(b[1], c.cap);
    const auto params = std::find(got.begin(), got.end(), "-x264-params");
    ASSERT_NE(params, got.end());
    EXPECT_EQ(params[1], c.passes == 2 ? twoPasses : onePass);
    const auto maxrate = std::find(got.begin(), got.end(), "-maxrate");
    ASSERT_NE(maxrate, got.end());
    EXPECT_EQ((Args(maxrate, maxrate + 4)), (Args{"-maxrate", c.cap, "-bufsize", c.bufsize}));
  }
}

// xvid's one-pass control runs over the asked rate: that run alone asks for
// 3 % less and keys every ten seconds (ffmpeg's every 12 frames made xvid
// overshoot). Two passes keep the rate; ffmpeg's own MPEG-4 encoder keys
// every ten seconds too, in both.
TEST(EncoderArguments, XvidOnePassAsksLessAndKeysEveryTenSeconds) {
  struct Case {
    const char* codec;
    int kbps, fps, passes, pass;
    const char* asked;
    const char* keyEvery;  // empty: no -g
  };
  const std::vector<Case> cases{
      {"LIBXVID", 768, 30, 1, 1, "745k", "300"},
      {"LIBXVID", 128, 15, 1, 1, "124k", "150"},
      {"LIBXVID", 768, 30, 2, 1, "768k", ""},
      {"LIBXVID", 768, 30, 2, 2, "768k", ""},
      // ffmpeg's own meets its target to half a per cent: asked 2 % low.
      {"MPEG4", 768, 30, 1, 1, "753k", "300"},
  };
  for (const Case& c : cases) {
    ConversionSettings s = Settings(2, c.codec);
    s.VideoKbps = c.kbps;
    s.FrameRate = c.fps;
    Args got =
        Conversion(s, "/v/a.avi", "/out/a.mp4", c.passes, c.pass, Without({}), "/tmp/p/pass");
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.kbps) + "k pass " +
                 std::to_string(c.pass) + "/" + std::to_string(c.passes));
    const auto b = std::find(got.begin(), got.end(), "-b:v");
    ASSERT_NE(b, got.end());
    EXPECT_EQ(b[1], c.asked);
    const auto maxrate = std::find(got.begin(), got.end(), "-maxrate");
    ASSERT_NE(maxrate, got.end());
    EXPECT_EQ(maxrate[1], std::to_string(c.kbps) + "k");
    const auto g = std::find(got.begin(), got.end(), "-g");
    if (*c.keyEvery) {
      ASSERT_NE(g, got.end());
      EXPECT_EQ(g[1], c.keyEvery);
    } else {
      EXPECT_EQ(g, got.end());
    }
  }
}

TEST(EncoderArguments, OnlyTheRunsThatKeepTheirOutputAreIndexedFirst) {
  // Pass 1 is replaced by pass 2.
  struct Case {
    int passes, pass;
    bool stereo, faststart;
  };
  for (const Case& c :
       std::vector<Case>{{1, 1, true, true}, {2, 1, true, false}, {2, 2, true, true}}) {
    Args got = Conversion(Settings(2, "LIBX264"), "/v/a.avi", "/out/a.mp4", c.passes, c.pass,
                          Without({}), "/tmp/p/pass");
    const auto ac = std::find(got.begin(), got.end(), "-ac");
    EXPECT_EQ(ac != got.end() && ac + 1 != got.end() && ac[1] == "2", c.stereo)
        << c.passes << c.pass;
    EXPECT_EQ(std::count(got.begin(), got.end(), "+faststart"), c.faststart ? 1 : 0)
        << c.passes << c.pass;
  }
}

// A run into a file the program holds writes through its descriptor, the
// format named, as no name tells it; the thumbnail's format is named anyway.
TEST(EncoderArguments, AHeldOutputIsWrittenThroughItsDescriptor) {
  EncoderRun r;
  r.Source = "/v/a.avi";
  r.Output = "/out/.tarnick-abcdef.mp4";
  r.Settings = Settings(2, "LIBX264");
  r.OutputDescriptor = 7;
  Args got = BuildEncoderArguments(r, Without({}), RunPlaces{});
  EXPECT_EQ(Args(got.end() - 3, got.end()), (Args{"-f", "mp4", "/dev/fd/7"}));
  r.OutputDescriptor = -1;
  EXPECT_EQ(BuildEncoderArguments(r, Without({}), RunPlaces{}).back(), r.Output);
  r.Kind = EncoderRunKind::SideThumbnail;
  r.OutputDescriptor = 9;
  got = BuildEncoderArguments(r, Without({}));
  EXPECT_EQ(Args(got.end() - 2, got.end()), (Args{"-y", "/dev/fd/9"}));
  EXPECT_NE(std::find(got.begin(), got.end(), "image2"), got.end());
}

TEST(EncoderArguments, RelativePathsThatLookLikeProtocolsBecomeAbsolute) {
  const std::string cwd = std::filesystem::current_path().native();
  for (const std::string name : {"pipe:1.avi", "rec-10:30.avi", "-report.avi", "sub/x.avi"}) {
    const std::string out = "pipe:" + name + ".mp4";
    Args got = Conversion(Settings(2, "MPEG4"), name, out, 1, 1, Without({}), "");
    EXPECT_EQ(got[1], cwd + "/" + name);
    EXPECT_EQ(got.back(), cwd + "/" + out);
    // The shown line keeps what the user gave.
    EXPECT_NE(test::Described(PathStyle::Posix, Settings(2, "MPEG4"), name, out, 1, 1)
                  .find('"' + name + '"'),
              std::string::npos);
    got = Thumbnail(EncoderRunKind::SideThumbnail, name, "x:y.jpg");
    EXPECT_EQ(got[1], cwd + "/" + name);
    EXPECT_EQ(got.back(), cwd + "/x:y.jpg");
  }
  // An absolute path is left byte for byte, even one that is no valid UTF-8.
  const std::string raw = "/v/\x82\xa0/../a.avi";
  EXPECT_EQ(AbsoluteForEncoder(raw), raw);
}

TEST(EncoderArguments, TwoPassGetsItsPrivateLogBeforeTheOutput) {
  for (int pass : {1, 2}) {
    Args got = Conversion(Settings(3, "MPEG4"), "/v/a.avi", "/out/a.mp4", 2, pass, Without({}),
                          "/tmp/p/pass");
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(Args(got.end() - 3, got.end()), (Args{"-passlogfile", "/tmp/p/pass", "/out/a.mp4"}));
  }
  Args got =
      Conversion(Settings(3, "MPEG4"), "/v/a.avi", "/out/a.mp4", 1, 1, Without({}), "/tmp/p/pass");
  EXPECT_EQ(std::count(got.begin(), got.end(), "-passlogfile"), 0);
}

TEST(EncoderArguments, ThumbnailLinesAreOnePictureThatOverwrites) {
  // "-update 1": a "%" in the name is no frame number pattern.
  EXPECT_EQ(Thumbnail(EncoderRunKind::PreviewThumbnail, "/v/a.avi", "/opt/t/_thumb.jpg"),
            (Args{"-i", "/v/a.avi", "-f", "image2", "-ss", "5", "-vframes", "1", "-vf",
                  "fps=30:start_time=0,scale=80:60" + Sd + Tagged + ",setsar=1", "-an", "-update",
                  "1", "-y", "/opt/t/_thumb.jpg"}));
  EXPECT_EQ(Thumbnail(EncoderRunKind::SideThumbnail, "/v/a.avi", "/out/a.jpg", 7),
            (Args{"-i", "/v/a.avi", "-f", "image2", "-ss", "7", "-vframes", "1", "-vf",
                  "fps=30:start_time=0,scale=160:120" + Sd + Tagged + ",setsar=1", "-an", "-update",
                  "1", "-y", "/out/a.jpg"}));
}

// Paths are never read as options: a source named like one stays a path.
TEST(EncoderArguments, PathsThatLookLikeOptionsStayPaths) {
  const std::string cwd = std::filesystem::current_path().native();
  Args got = Conversion(Settings(2, "MPEG4"), "-b", "-ar", 1, 1, Without({"libfaac"}), "");
  EXPECT_EQ(Args(got.begin(), got.begin() + 3), (Args{"-i", cwd + "/-b", "-y"}));
  EXPECT_EQ(got.back(), cwd + "/-ar");
  EXPECT_EQ(std::count(got.begin(), got.end(), "-ar"), 1);
}

TEST(EncoderArguments, ProgressReportFollowsTheInput) {
  EncoderRun r;
  r.Source = "/v/a.avi";
  r.Output = "/out/a.mp4";
  Args got = BuildEncoderArguments(r, Without({}), RunPlaces{"", "/tmp/c/progress.txt"});
  EXPECT_EQ(Args(got.begin(), got.begin() + 6),
            (Args{"-i", "/v/a.avi", "-progress", "/tmp/c/progress.txt", "-nostats", "-y"}));
}

TEST(EncoderArguments, NearestAacRate) {
  const std::vector<std::pair<int, int>> cases{{41000, 44100}, {44100, 44100}, {48000, 48000},
                                               {24000, 24000}, {23000, 22050}, {100000, 96000}};
  for (auto [in, out] : cases) EXPECT_EQ(NearestAacRate(in), out) << in;
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

SourceProbe Found(double w, double h, Rational rate = {30, 1},
                  FieldOrder fields = FieldOrder::Progressive) {
  SourceProbe p;
  p.Verdict = ProbeVerdict::Video;
  p.VideoStream = 0;
  p.AudioStream = 1;
  p.DisplayWidth = w;
  p.DisplayHeight = h;
  p.FrameRate = rate;
  p.Fields = fields;
  p.DurationSeconds = 10;
  return p;
}

// The picture keeps its shape inside the frame as it is shown: the largest
// even size of the display shape that fits.
TEST(PictureShape, FitInsideTheFrame) {
  struct Case {
    const char* name;
    double w, h;
    PictureSize frame, fit;
  };
  const std::vector<Case> cases{
      {"4:3 in 4:3", 640, 480, {320, 240}, {320, 240}},
      {"16:9 in 4:3", 1920, 1080, {320, 240}, {320, 180}},
      {"film in 4:3", 1920, 800, {320, 240}, {320, 134}},
      {"phone in 16:9", 1080, 1920, {480, 272}, {154, 272}},
      {"4:3 in 480x272", 640, 480, {480, 272}, {362, 272}},
      {"anamorphic DVD in 4:3", 720.0 * 32 / 27, 480, {160, 120}, {160, 90}},
      {"16:9 in 480x272", 1280, 720, {480, 272}, {480, 270}},
      {"unknown shape", 0, 0, {720, 480}, {720, 480}},
      {"a sliver", 10000, 1, {160, 120}, {160, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(FitInside(c.w, c.h, c.frame), c.fit) << c.name;

  // The TV frame is shown 16:9: its pixels are 32:27 wide.
  const std::vector<Case> tv{
      {"16:9", 1920, 1080, {720, 480}, {720, 480}},
      {"anamorphic DVD", 720.0 * 32 / 27, 480, {720, 480}, {720, 480}},
      {"4:3", 640, 480, {720, 480}, {540, 480}},
      {"film", 1920, 800, {720, 480}, {720, 356}},
      {"phone", 1080, 1920, {720, 480}, {228, 480}},
  };
  EXPECT_EQ(FrameSampleAspect({720, 480}), (Rational{32, 27}));
  for (PictureSize square : {PictureSize{480, 272}, PictureSize{368, 208}, PictureSize{320, 240},
                             PictureSize{160, 120}, PictureSize{640, 480}})
    EXPECT_EQ(FrameSampleAspect(square), (Rational{1, 1})) << square.Width;
  for (const Case& c : tv)
    EXPECT_EQ(FitInside(c.w, c.h, c.frame, FrameSampleAspect(c.frame).Value()), c.fit) << c.name;
}

TEST(PictureShape, FilterChainDeinterlacesChangesTheRateFitsAndPads) {
  const Rational fifteen{15, 1};
  EXPECT_EQ(PictureFilter(Found(1920, 1080), {320, 240}, &fifteen, false),
            "fps=15:start_time=0,scale=320:180" + Sd + Tagged + ",setsar=1,pad=320:240:0:30:black");
  EXPECT_EQ(
      PictureFilter(Found(1080, 1920), {480, 272}, &fifteen, false),
      "fps=15:start_time=0,scale=154:272" + Sd + Tagged + ",setsar=1,pad=480:272:162:0:black");
  // Fields, told or not (DV tells none), become frames of their own before
  // the rate and the size change; a frame that says it is whole passes.
  for (FieldOrder fields : {FieldOrder::Interlaced, FieldOrder::Unknown})
    EXPECT_EQ(PictureFilter(Found(720.0 * 32 / 27, 480, {30000, 1001}, fields), {480, 272}, nullptr,
                            false),
              "bwdif=mode=send_field:deint=interlaced,scale=480:270" + Sd + Tagged +
                  ",setsar=1,pad=480:272:0:0:black");
  // A picture that starts after its sound starts the output.
  SourceProbe late = Found(640, 480);
  late.VideoStartSeconds = 0.0213333;
  EXPECT_EQ(PictureFilter(late, {320, 240}, &fifteen, false),
            "setpts=PTS-0.021333/TB,fps=15:start_time=0,scale=320:240" + Sd + Tagged + ",setsar=1");
  // The TV frame is anamorphic 16:9; a 4:3 picture stands in it with bars.
  EXPECT_EQ(PictureFilter(Found(720.0 * 32 / 27, 480), {720, 480}, nullptr, false),
            "scale=720:480" + Sd + Tagged + ",setsar=32/27");
  EXPECT_EQ(PictureFilter(Found(640, 480), {720, 480}, nullptr, false),
            "scale=540:480" + Sd + Tagged + ",setsar=32/27,pad=720:480:90:0:black");
  // Filling the frame, as asked for.
  EXPECT_EQ(PictureFilter(Found(1920, 1080), {320, 240}, &fifteen, true),
            "fps=15:start_time=0,scale=320:240" + Sd + Tagged + ",setsar=1");
  EXPECT_EQ(PictureFilter(Found(640, 480), {320, 240}, nullptr, false),
            "scale=320:240" + Sd + Tagged + ",setsar=1");
}

// Every picture leaves in BT.601 (limited range): HD colours are
// converted, full range is brought to limited, RGB takes the BT.601
// matrix, and HDR is tone-mapped from linear light.
TEST(PictureShape, ColoursForAnSdPlayer) {
  struct Case {
    const char* name;
    ColourMatrix matrix;
    bool fullRange;
    Transfer light;
    std::string step;
  };
  const std::string toSd = ":out_color_matrix=bt601:out_range=tv";
  const std::string toneMapped =
      ":t=linear:npl=100,format=gbrpf32le,zscale=p=170m,tonemap=tonemap=mobius:desat=0,"
      "zscale=t=601:m=170m:r=limited,format=yuv420p";
  const std::vector<Case> cases{
      {"SD", ColourMatrix::Bt601, false, Transfer::Sdr, "scale=320:240" + Sd},
      {"HD", ColourMatrix::Bt709, false, Transfer::Sdr,
       "scale=320:240:in_color_matrix=bt709" + toSd},
      {"full-range camera", ColourMatrix::Bt601, true, Transfer::Sdr,
       "scale=320:240:in_color_matrix=bt601:in_range=full" + toSd},
      {"screen in RGB", ColourMatrix::Rgb, true, Transfer::Sdr, "scale=320:240" + toSd},
      {"UHD", ColourMatrix::Bt2020, false, Transfer::Sdr,
       "scale=320:240:in_color_matrix=bt2020" + toSd},
      {"HDR10", ColourMatrix::Bt2020, false, Transfer::Pq,
       "zscale=w=320:h=240:tin=smpte2084:min=2020_ncl:pin=2020:rin=limited" + toneMapped},
      {"HLG", ColourMatrix::Bt2020, false, Transfer::Hlg,
       "zscale=w=320:h=240:tin=arib-std-b67:min=2020_ncl:pin=2020:rin=limited" + toneMapped},
  };
  for (const Case& c : cases) {
    SourceProbe p = Found(640, 480);
    p.Matrix = c.matrix;
    p.FullRange = c.fullRange;
    p.Light = c.light;
    EXPECT_EQ(PictureFilter(p, {320, 240}, nullptr, false), c.step + Tagged + ",setsar=1")
        << c.name;
  }
}

// Simple Profile levels: the lowest that holds the frame, its rate and the
// bit rate.
TEST(PictureShape, LowestMpeg4LevelThatHoldsTheRun) {
  struct Case {
    PictureSize frame;
    Rational rate;
    long long bits;
    int level;
  };
  const std::vector<Case> cases{
      {{176, 144}, {15, 1}, 64000, 1},        {{160, 120}, {15, 1}, 128000, 2},
      {{320, 240}, {15, 1}, 256000, 3},       {{320, 240}, {30, 1}, 384000, 3},
      {{320, 240}, {30, 1}, 512000, 4},       {{480, 272}, {30, 1}, 768000, 4},
      {{720, 480}, {30000, 1001}, 768000, 5}, {{720, 480}, {30, 1}, 768000, 5},
      {{1280, 720}, {30, 1}, 768000, 6},      {{1920, 1080}, {30, 1}, 768000, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Mpeg4Level(c.frame, c.rate, c.bits), c.level)
        << c.frame.Width << "x" << c.frame.Height << " " << c.bits;
}

// The sound starts with the file, padded or trimmed in the stream; mono is
// heard on both sides at its loudness; a mix down cannot clip.
TEST(SoundShape, FilterChain) {
  for (int channels : {0, 2, 6, 8}) {
    SourceProbe p = Found(640, 480);
    p.AudioChannels = channels;
    EXPECT_EQ(SoundFilter(p), "aresample=async=1:first_pts=0:rematrix_maxval=1") << channels;
  }
  SourceProbe mono = Found(640, 480);
  mono.AudioChannels = 1;
  EXPECT_EQ(SoundFilter(mono), "pan=stereo|c0=c0|c1=c0,aresample=async=1:first_pts=0");
  // The picture's first frame is the start; what the sound has before it
  // goes.
  SourceProbe late = Found(640, 480);
  late.AudioChannels = 2;
  late.VideoStartSeconds = 0.0213333;
  EXPECT_EQ(SoundFilter(late),
            "asetpts=PTS-0.021333/TB,aresample=async=1:first_pts=0:rematrix_maxval=1");
}

TEST(PictureShape, OutputRateKeepsTheNtscForm) {
  struct Case {
    int asked;
    Rational source, out;
  };
  const std::vector<Case> cases{
      {30, {30, 1}, {30, 1}},
      {15, {30, 1}, {15, 1}},
      {30, {60, 1}, {30, 1}},
      {30, {30000, 1001}, {30000, 1001}},
      {15, {30000, 1001}, {15000, 1001}},
      {24, {60000, 1001}, {24000, 1001}},
      {30, {24000, 1001}, {30000, 1001}},
      {30, {25, 1}, {30, 1}},
      {15, {25, 1}, {15, 1}},
      {30, {2700, 113}, {30, 1}},  // a variable rate's average
      {30, {}, {30, 1}},           // unknown
      {30, {12, 1}, {30, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OutputFrameRate(c.asked, Found(640, 480, c.source)), c.out)
        << c.asked << " from " << c.source.Text();
}

TEST(PictureShape, LowestH264LevelThatHoldsTheFrame) {
  EXPECT_EQ(H264Level({480, 272}, {30, 1}), "2.1");
  EXPECT_EQ(H264Level({480, 272}, {30000, 1001}), "2.1");
  EXPECT_EQ(H264Level({320, 240}, {30, 1}), "2.1");
  EXPECT_EQ(H264Level({160, 120}, {15, 1}), "2.1");
  EXPECT_EQ(H264Level({640, 480}, {15, 1}), "3.0");
  EXPECT_EQ(H264Level({720, 480}, {30, 1}), "3.0");
}

// What the probe found decides the streams, the filters and the level.
TEST(EncoderArguments, RunsFollowTheProbe) {
  EncoderRun r;
  r.Source = "/v/a.mkv";
  r.Output = "/out/a.mp4";
  r.Settings = Settings(0, "LIBX264");
  SetFrameSizeRow(r.Settings, 4);  // 480x272
  r.Settings.FrameRate = 30;
  r.Settings.VideoKbps = 768;
  r.Probe = Found(1920, 1080, {30000, 1001});
  r.Probe.VideoStream = 2;
  r.Probe.AudioStream = 4;
  Args got = BuildEncoderArguments(r, Without({}));
  auto after = [&](const std::string& option) {
    auto it = std::find(got.begin(), got.end(), option);
    return it == got.end() || it + 1 == got.end() ? std::string("(none)") : *(it + 1);
  };
  EXPECT_EQ(std::count(got.begin(), got.end(), "-map"), 2);
  EXPECT_EQ(after("-map"), "0:2");
  EXPECT_NE(std::find(got.begin(), got.end(), "0:4"), got.end());
  EXPECT_EQ(after("-map_chapters"), "-1");
  EXPECT_EQ(after("-vf"), "fps=30000/1001:start_time=0,scale=480:270" + Sd + Tagged +
                              ",setsar=1,pad=480:272:0:0:black");
  EXPECT_EQ(after("-af"), "aresample=async=1:first_pts=0:rematrix_maxval=1");
  EXPECT_EQ(after("-level"), "2.1");
  EXPECT_EQ(after("-maxrate"), "745k");
  EXPECT_EQ(after("-r"), "(none)");  // the output -r would hold the picture back
  EXPECT_EQ(after("-s"), "(none)");
  EXPECT_EQ(after("-aspect"), "(none)");

  // Both passes read the same streams through the same filters and mix to
  // stereo; only the kept output is indexed first.
  r.Passes = 2;
  Args first = BuildEncoderArguments(r, Without({}), RunPlaces{"/tmp/p/pass", ""});
  r.Pass = 2;
  Args second = BuildEncoderArguments(r, Without({}), RunPlaces{"/tmp/p/pass", ""});
  for (const char* kept : {"-movflags", "+faststart"})
    second.erase(std::find(second.begin(), second.end(), kept));
  for (Args* pass : {&first, &second}) {
    const auto number = std::find(pass->begin(), pass->end(), "-pass");
    ASSERT_NE(number, pass->end());
    number[1] = "n";
  }
  EXPECT_EQ(first, second);
  EXPECT_EQ(std::count(first.begin(), first.end(), "-an"), 0);
  // A source without sound maps none and filters none.
  r.Passes = r.Pass = 1;
  r.Probe.AudioStream = -1;
  got = BuildEncoderArguments(r, Without({}));
  EXPECT_EQ(std::count(got.begin(), got.end(), "-map"), 1);
  EXPECT_EQ(after("-af"), "(none)");

  // Stretched, the frame is filled and shown in the table's shape.
  r.Settings.Stretch = true;
  got = BuildEncoderArguments(r, Without({}));
  EXPECT_EQ(after("-vf"), "fps=30000/1001:start_time=0,scale=480:272" + Sd + Tagged + ",setsar=1");
  EXPECT_EQ(after("-aspect"), "16:9");
}

// A thumbnail second at or past the end reads the last second and keeps
// its last picture; the picture keeps its shape in the thumbnail too.
TEST(EncoderArguments, ThumbnailPastTheEndTakesTheLastPicture) {
  EncoderRun r;
  r.Kind = EncoderRunKind::SideThumbnail;
  r.Source = "/v/a.mp4";
  r.Output = "/out/a.jpg";
  r.Settings.ThumbnailSecond = 5;
  r.Probe = Found(1920, 1080);
  r.Probe.DurationSeconds = 2.0;
  EXPECT_EQ(
      BuildEncoderArguments(r, Without({})),
      (Args{"-i", "/v/a.mp4", "-map", "0:0", "-f", "image2", "-ss", "1.000", "-vf",
            "fps=30:start_time=0,scale=160:90" + Sd + Tagged + ",setsar=1,pad=160:120:0:14:black",
            "-an", "-update", "1", "-y", "/out/a.jpg"}));
  r.Probe.DurationSeconds = 0.5;
  Args got = BuildEncoderArguments(r, Without({}));
  EXPECT_EQ(got[7], "0.000");
  r.Probe.DurationSeconds = 60;
  got = BuildEncoderArguments(r, Without({}));
  EXPECT_EQ(Args(got.begin() + 4, got.begin() + 10),
            (Args{"-f", "image2", "-ss", "5", "-vframes", "1"}));
}

}  // namespace
}  // namespace tarnick
