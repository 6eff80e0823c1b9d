/*
 * Tests for turning ffprobe's JSON report into a SourceProbe and for running the probe through
 * EncoderRunner. ReadProbeReport is fed literal reports and checked field by field. The process
 * tests use a fake encoder folder whose ffprobe is steered by environment variables and by the
 * source file's contents. ProbeAndWait starts a probe, lets the caller act on the running process,
 * and spins a local event loop until the callback fires or 20 seconds pass.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/EncoderRunner.h"
#include "platform/SourceProber.h"
#include "support/FakeEncoder.h"

namespace tarnick {
namespace {

using testsupport::FakeEncoderFolder;
using testsupport::ScopedEnv;

// A report as ffprobe writes it, cut to what is read: a cover picture, an
// anamorphic interlaced picture turned by its display matrix, two sound
// tracks of which the second is the default.
const char* const DvdReport = R"({
  "streams": [
    {"index": 0, "codec_name": "mjpeg", "codec_type": "video", "width": 600, "height": 600,
     "disposition": {"default": 0, "attached_pic": 1}},
    {"index": 1, "codec_name": "mpeg2video", "codec_type": "video", "width": 720,
     "height": 480, "sample_aspect_ratio": "32:27", "field_order": "tt",
     "r_frame_rate": "30000/1001", "avg_frame_rate": "30000/1001", "nb_frames": "300",
     "disposition": {"default": 1, "attached_pic": 0},
     "side_data_list": [{"side_data_type": "Display Matrix", "rotation": -90}]},
    {"index": 2, "codec_name": "ac3", "codec_type": "audio", "channels": 6,
     "disposition": {"default": 0, "attached_pic": 0}},
    {"index": 3, "codec_name": "mp2", "codec_type": "audio", "channels": 2,
     "disposition": {"default": 1, "attached_pic": 0}},
    {"index": 4, "codec_name": "dvd_subtitle", "codec_type": "subtitle"}
  ],
  "format": {"format_name": "mpeg", "duration": "10.010000"}
})";

TEST(SourceProber, ReadsTheReport) {
  // Stream 0 is an attached cover and is skipped for stream 1; audio stream 3 is chosen over 2 by
  // its default disposition.
  const SourceProbe p = ReadProbeReport(DvdReport);
  EXPECT_EQ(p.Verdict, ProbeVerdict::Video);
  EXPECT_EQ(p.VideoStream, 1);
  EXPECT_EQ(p.AudioStream, 3);
  // The -90 rotation swaps the sides: width is the stored height 480, and height is the stored
  // width stretched by 32:27, 720 * 32 / 27 ≈ 853.33.
  EXPECT_DOUBLE_EQ(p.DisplayWidth, 480);
  EXPECT_DOUBLE_EQ(p.DisplayHeight, 720.0 * 32 / 27);
  EXPECT_EQ(p.FrameRate, (Rational{30000, 1001}));
  EXPECT_EQ(p.Fields, FieldOrder::Interlaced);
  EXPECT_EQ(p.AudioChannels, 2);
  ASSERT_TRUE(p.DurationSeconds.has_value());
  EXPECT_DOUBLE_EQ(*p.DurationSeconds, 10.01);

  // An older file tells its turn by a tag.
  const SourceProbe tagged = ReadProbeReport(R"({"streams": [{"index": 0, "codec_type": "video",
    "codec_name": "h264", "width": 1920, "height": 1080, "avg_frame_rate": "30/1",
    "tags": {"rotate": "90"}}], "format": {"format_name": "mov,mp4,m4a,3gp,3g2,mj2"}})");
  // The rotate tag of 90 swaps 1920x1080, giving a display width of 1080.
  EXPECT_DOUBLE_EQ(tagged.DisplayWidth, 1080);
  // The format has no duration, so none is reported.
  EXPECT_FALSE(tagged.DurationSeconds.has_value());

  // A camera's pipe of full-range pictures, the probe having read two.
  const SourceProbe camera = ReadProbeReport(R"({"streams": [{"index": 0, "codec_type": "video",
    "codec_name": "mjpeg", "width": 320, "height": 240, "pix_fmt": "yuvj420p",
    "color_range": "pc", "color_space": "bt470bg", "avg_frame_rate": "25/1",
    "nb_read_packets": "2"}], "format": {"format_name": "jpeg_pipe"}})");
  // Two packets read are enough for a video verdict; color_range "pc" sets FullRange, and the
  // missing field_order leaves Unknown.
  EXPECT_EQ(camera.Verdict, ProbeVerdict::Video);
  EXPECT_TRUE(camera.FullRange);
  EXPECT_EQ(camera.Fields, FieldOrder::Unknown);
  // A poster of one frame before the film in Matroska, told by its length
  // tag; HDR10 colours.
  const SourceProbe film = ReadProbeReport(R"({"streams": [
    {"index": 0, "codec_type": "video", "codec_name": "mjpeg", "width": 600, "height": 600,
     "r_frame_rate": "25/1", "avg_frame_rate": "25/1", "disposition": {"default": 1},
     "tags": {"DURATION": "00:00:00.063000000"}},
    {"index": 1, "codec_type": "video", "codec_name": "hevc", "width": 3840, "height": 2160,
     "pix_fmt": "yuv420p10le", "color_space": "bt2020nc", "color_transfer": "smpte2084",
     "field_order": "progressive", "r_frame_rate": "24/1", "avg_frame_rate": "24/1",
     "start_time": "0.080000", "disposition": {"default": 0},
     "tags": {"DURATION": "01:02:03.500000000"}}],
    "format": {"format_name": "matroska,webm", "duration": "3723.5", "start_time": "0.000000"}})");
  // Stream 0 is default but lasts 0.063 s by its tag, so stream 1 is taken as the video.
  EXPECT_EQ(film.VideoStream, 1);
  EXPECT_EQ(film.Matrix, ColourMatrix::Bt2020);
  EXPECT_EQ(film.Light, Transfer::Pq);
  EXPECT_EQ(film.Fields, FieldOrder::Progressive);
  // The video's own start_time is used, not the format's 0.
  EXPECT_DOUBLE_EQ(film.VideoStartSeconds, 0.08);

  // Empty text, non-JSON, a JSON array and a cut-off object are all Unreadable, each with a
  // message.
  for (const char* bad : {"", "not json", "[1, 2]", "{\"streams\": "}) {
    const SourceProbe p = ReadProbeReport(bad);
    EXPECT_EQ(p.Verdict, ProbeVerdict::Unreadable) << bad;
    EXPECT_FALSE(p.Error.empty());
  }
  // The last non-blank stderr line becomes the error; with no output at all, the exit code is
  // named instead.
  EXPECT_EQ(FailedProbe(1, false, "line one\n/v/x.avi: Invalid data found\n\n").Error,
            "/v/x.avi: Invalid data found");
  EXPECT_EQ(FailedProbe(1, false, "").Error, "ffprobe ended with exit code 1");
}

struct ProbeResult {
  bool Ended = false;
  SourceProbe Found;
};

ProbeResult ProbeAndWait(EncoderRunner& runner, const std::string& source,
                         const std::function<void(IEncoderProcess&)>& meanwhile = {}) {
  ProbeResult r;
  QEventLoop loop;
  // The callback captures r and loop by reference; if it has already run before exec, Ended is set
  // and the loop is skipped.
  auto process = runner.Probe(source, [&](const SourceProbe& p) {
    r.Ended = true;
    r.Found = p;
    loop.quit();
  });
  // meanwhile acts on the live process before the wait starts.
  if (meanwhile) meanwhile(*process);
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  if (!r.Ended) loop.exec();
  return r;
}

// The probe beside the encoder is asked, with the source as an absolute
// path after "-i"; what it says decides the verdict.
TEST(SourceProber, TheProbeBesideTheEncoderDecides) {
  FakeEncoderFolder f;
  ScopedEnv log("FAKE_FFPROBE_LOG", f.Path("probe-runs.log"));
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  // The probe is found beside the encoder in the fake folder.
  EXPECT_EQ(LocateProbe(runner.EncoderPath()), f.Path("ffprobe"));

  struct Case {
    const char* content;
    ProbeVerdict verdict;
  };
  // The fake probe's answer follows the source's content: "x" reads as video, and the "probe:"
  // markers give the other verdicts.
  for (const Case& c : {Case{"x", ProbeVerdict::Video}, Case{"probe:audio", ProbeVerdict::NoVideo},
                        Case{"probe:still", ProbeVerdict::NoVideo},
                        Case{"probe:unreadable", ProbeVerdict::Unreadable}}) {
    // The name begins with '-', and the log check below shows it reaches the probe as an absolute
    // path after -i.
    const std::string source = f.MakeFile("-report.avi", c.content);
    const ProbeResult r = ProbeAndWait(runner, source);
    ASSERT_TRUE(r.Ended) << c.content;
    EXPECT_EQ(r.Found.Verdict, c.verdict) << c.content;
    if (c.verdict == ProbeVerdict::Unreadable) {
      EXPECT_EQ(r.Found.Error, source + ": Invalid data found when processing input");
    }
  }
  std::ifstream runs(f.Path("probe-runs.log"));
  std::string text((std::istreambuf_iterator<char>(runs)), {});
  EXPECT_NE(text.find("ARG -i\nARG " + f.Path("-report.avi") + "\n"), std::string::npos) << text;
  EXPECT_TRUE(f.WorkRuns().empty());  // no encoder run
}

TEST(SourceProber, AProbeThatHangsIsEndedByTerminate) {
  FakeEncoderFolder f;
  ScopedEnv hang("FAKE_FFPROBE_HANG", "1");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  QElapsedTimer t;
  t.start();
  const ProbeResult r = ProbeAndWait(runner, f.MakeFile("a.avi"), [](IEncoderProcess& p) {
    // Terminate comes 200 ms in, and the whole run must end within 5 s, far short of the 20 s
    // wait.
    QTimer::singleShot(200, [&p] { EXPECT_TRUE(p.Terminate()); });
  });
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.Found.Verdict, ProbeVerdict::Unreadable);
  EXPECT_LT(t.elapsed(), 5000);
}

// No probe anywhere: each file fails with that reason, nothing hangs.
TEST(SourceProber, NoProbeFailsTheFileSayingSo) {
  FakeEncoderFolder f;
  // With ffprobe gone from beside the encoder and PATH set to an empty folder, no probe can be
  // found anywhere.
  QFile::remove(QString::fromStdString(f.Path("ffprobe")));
  QTemporaryDir emptyPath;
  ScopedEnv path("PATH", emptyPath.path().toStdString());
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  const ProbeResult r = ProbeAndWait(runner, f.MakeFile("a.avi"));
  ASSERT_TRUE(r.Ended);
  EXPECT_EQ(r.Found.Verdict, ProbeVerdict::Unreadable);
  EXPECT_NE(r.Found.Error.find("ffprobe was not found"), std::string::npos);
}

}  // namespace
}  // namespace tarnick
