/*
 * Runs the conversion batch and the encoder runner against a real ffmpeg, then checks the files
 * they make with ffprobe and by reading MP4 boxes directly. The fixture makes one 6-second test
 * clip per suite in a temporary folder, and each test skips when ffmpeg, ffprobe or that clip is
 * missing. Batch wraps RealBatch, recording preview sizes and giving the log's tail for failure
 * messages. Probe, ProbePsp and Stream read ffprobe's JSON, while ReadMp4Layout and ShippedPresets
 * feed the PSP checks. Tests that need a full disk or folder mount a small tmpfs through
 * SmallTmpfs and skip without root.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "engine/CommandLine.h"
#include "engine/EncoderTable.h"
#include "engine/Preset.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/FileOps.h"
#include "platform/JpegImage.h"
#include "platform/TextFile.h"
#include "platform/WorkFile.h"
#include "support/FakeEncoder.h"
#include "support/RealBatch.h"

namespace tarnick {
namespace {

using testsupport::ConversionRun;
using testsupport::RealBatch;
using testsupport::RunAndWait;

// A batch of the real encoder, the previews it showed kept by their size.
struct Batch : RealBatch {
  // Sizes are filled in the order previews arrive. A preview that does not decode is left out, so
  // the count can fall short of the passes run.
  std::vector<QSize> previewSizes;
  Batch() {
    // OnPreview receives the path of each preview the batch shows; decoding it here records its
    // size.
    OnPreview = [this](const std::string& path) {
      const QImage img = DecodeJpegFile(path);
      if (!img.isNull()) previewSizes.push_back(img.size());
    };
  }
  std::string Log() const {
    QFile log(QString::fromStdString(LogPath));
    log.open(QIODevice::ReadOnly);
    // Only the last 3000 bytes are returned. That is enough for ffmpeg's final error lines without
    // flooding a failure message.
    return log.readAll().right(3000).toStdString();
  }
};

// Asks ffprobe for the container name and, for each stream, the codec, profile, level, size, pixel
// format, frame rate and sample rate, as JSON, waiting up to 30 s. If ffprobe gives no JSON, the
// object is empty and every field read from it comes out as a default.
QJsonObject Probe(const std::string& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries",
                      "format=format_name:stream=codec_type,codec_name,profile,level,width,height,"
                      "pix_fmt,r_frame_rate,sample_rate",
                      "-of", "json", QString::fromStdString(path)});
  p.waitForFinished(30000);
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Returns the first stream of the given codec_type, or an empty object when there is none, so an
// output without sound reads as isEmpty().
QJsonObject Stream(const QJsonObject& probe, const QString& type) {
  for (const auto& s : probe["streams"].toArray())
    if (s.toObject()["codec_type"].toString() == type) return s.toObject();
  return {};
}

class BatchWithFfmpeg : public ::testing::Test {
 protected:
  // Runs once for the suite. When either tool is absent, clips_ stays null and SetUp skips every
  // test.
  static void SetUpTestSuite() {
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty() ||
        QStandardPaths::findExecutable("ffprobe").isEmpty())
      return;
    clips_ = new QTemporaryDir;
    clip_ = clips_->filePath("clip.avi").toStdString();
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // Makes six seconds of 320x240 test pattern at 25 fps in MPEG-4, with a 440 Hz tone as 16-bit
    // PCM, in an AVI. Stdin is the null device, so ffmpeg never waits on input.
    p.start("ffmpeg", {"-hide_banner",
                       "-loglevel",
                       "error",
                       "-f",
                       "lavfi",
                       "-i",
                       "testsrc=size=320x240:rate=25",
                       "-f",
                       "lavfi",
                       "-i",
                       "sine=frequency=440:sample_rate=44100",
                       "-t",
                       "6",
                       "-c:v",
                       "mpeg4",
                       "-q:v",
                       "5",
                       "-c:a",
                       "pcm_s16le",
                       "-y",
                       QString::fromStdString(clip_)});
    // The result is not read here. A failed encode leaves an empty or missing file, and SetUp
    // skips on that.
    p.waitForFinished(60000);
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir removes the clip together with its folder.
    delete clips_;
    clips_ = nullptr;
  }
  void SetUp() override {
    if (!clips_ || FileSizeOf(clip_) <= 0) GTEST_SKIP() << "ffmpeg or ffprobe missing";
  }

  // Shared by every test of the suite; null when ffmpeg or ffprobe was not found.
  static QTemporaryDir* clips_;
  static std::string clip_;
};

QTemporaryDir* BatchWithFfmpeg::clips_ = nullptr;
std::string BatchWithFfmpeg::clip_;

TEST_F(BatchWithFfmpeg, TwoFilesComeOutPspShaped) {
  struct Case {
    const char* codec;
    bool twoPass;
    int sizeIndex, width, height;
    int fps;
    int rateIndex, hz;
  };
  // Each batch spends the fixed one-second pauses; these cover one and two
  // passes with every codec of the list.
  const std::vector<Case> cases{
      {"LIBX264", false, 4, 480, 272, 30, 2, 44100},  // 41000 is not an AAC rate
      {"LIBX264", true, 1, 320, 240, 15, 3, 24000},  {"MPEG4", true, 3, 368, 208, 25, 0, 48000},
      {"MPEG4", false, 0, 160, 120, 12, 3, 24000},   {"LIBXVID", false, 4, 480, 272, 30, 1, 44100},
      {"LIBXVID", true, 1, 320, 240, 15, 0, 48000},
  };
  // Summed over all cases: a loaded machine may miss every preview of one case, but at least one
  // must show across the whole run.
  std::size_t previewsShown = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + (c.twoPass ? " two-pass" : " one pass"));
    // Each case gets fresh folders: in holds the sources, while cwd and tmp must stay empty.
    QTemporaryDir work;
    QDir(work.path()).mkdir("in");
    QDir(work.path()).mkdir("cwd");
    QDir(work.path()).mkdir("tmp");
    const std::string in = work.filePath("in").toStdString();
    // A blank, a double quote and a "$" must reach the encoder whole.
    const std::vector<std::string> sources{in + "/first clip.avi", in + "/sec\"ond $x.mkv"};
    for (const auto& s : sources)
      ASSERT_TRUE(QFile::copy(QString::fromStdString(clip_), QString::fromStdString(s)));

    Batch w;
    // The scratch and encoder folders are one folder. The output folder out/psp is not made here,
    // yet the outputs must appear in it.
    w.Scratch = work.filePath("prog").toStdString();
    w.EncoderFolder = w.Scratch;
    w.LogPath = work.filePath("encoder.log").toStdString();
    QDir().mkpath(QString::fromStdString(w.Scratch));
    w.Sources = sources;
    w.Settings.OutputFolder = work.filePath("out/psp").toStdString();
    // The codec list name picks the encoder. SetFrameSizeRow and SetSampleRateRow take row
    // indexes, and the case's width, height and hz are what those rows must produce.
    w.Settings.Codec = *CodecOfListName(c.codec);
    w.Settings.TwoPass = c.twoPass;
    SetFrameSizeRow(w.Settings, c.sizeIndex);
    w.Settings.FrameRate = c.fps;
    SetSampleRateRow(w.Settings, c.rateIndex);
    w.Settings.SideThumbnail = true;
    w.Settings.ThumbnailSecond = 1;

    FileOps files;
    const QString oldCwd = QDir::currentPath();
    // The current folder is switched to the empty cwd, so any pass log written relative to it is
    // caught by the check below.
    QDir::setCurrent(work.filePath("cwd"));
    BatchResult r;
    {
      // Private temporary files go here, so leftovers can be seen.
      testsupport::ScopedEnv tmp("TMPDIR", work.filePath("tmp").toStdString());
      r = w.Run(300000);
    }
    // Restored before the checks, so the process never stays inside a folder that is removed at
    // the end of the iteration.
    QDir::setCurrent(oldCwd);

    EXPECT_EQ(r.End, BatchEnd::Completed);
    EXPECT_FALSE(r.AnyPassFailed) << w.Log();
    // Two sources at one or two passes each make 2 or 4 passes.
    EXPECT_EQ(r.PassesRun, c.twoPass ? 4 : 2);
    // A preview that is not ready within its wait is left out (a loaded
    // machine may miss some); each one shown is the pass's own, at 80x60.
    EXPECT_LE(w.previewSizes.size(), std::size_t(c.twoPass ? 4 : 2));
    for (const QSize& s : w.previewSizes) EXPECT_EQ(s, QSize(80, 60));
    previewsShown += w.previewSizes.size();
    EXPECT_TRUE(QDir(work.filePath("cwd")).isEmpty()) << "pass logs left in the current folder";
    EXPECT_TRUE(QDir(work.filePath("tmp")).isEmpty()) << "pass statistics left behind";
    EXPECT_FALSE(files.Exists(w.Scratch + "/_thumb.jpg"));

    // Each output keeps its source's base name, quote and dollar included, with .mp4 in place of
    // the extension.
    for (const char* name : {"first clip", "sec\"ond $x"}) {
      SCOPED_TRACE(name);
      const std::string out = w.Settings.OutputFolder + "/" + name + ".mp4";
      QJsonObject probe = Probe(out);
      EXPECT_TRUE(probe["format"].toObject()["format_name"].toString().contains("mp4"));
      QJsonObject v = Stream(probe, "video");
      QJsonObject a = Stream(probe, "audio");
      // libxvid writes MPEG-4 Part 2, which ffprobe names mpeg4, the same as the MPEG4 codec.
      EXPECT_EQ(v["codec_name"].toString().toStdString(),
                std::string(c.codec) == "LIBX264" ? "h264" : "mpeg4");
      EXPECT_EQ(v["width"].toInt(), c.width);
      EXPECT_EQ(v["height"].toInt(), c.height);
      // r_frame_rate is a fraction, so 25 fps reads as 25/1.
      EXPECT_EQ(v["r_frame_rate"].toString().toStdString(), std::to_string(c.fps) + "/1");
      EXPECT_EQ(v["pix_fmt"].toString().toStdString(), "yuv420p");
      if (std::string(c.codec) == "LIBX264") {
        EXPECT_EQ(v["profile"].toString().toStdString(), "Main");
        EXPECT_EQ(v["level"].toInt(), 21);  // up to 480x272 at 30
      } else {
        EXPECT_EQ(v["profile"].toString().toStdString(), "Simple Profile");
      }
      EXPECT_EQ(a["codec_name"].toString().toStdString(), "aac");
      EXPECT_EQ(a["sample_rate"].toString().toStdString(), std::to_string(c.hz));
      const std::string side = w.Settings.OutputFolder + "/" + name + ".jpg";
      // The side thumbnail is polled until it decodes at 160x120, rather than read once.
      EXPECT_TRUE(
          testsupport::WaitFor([&] { return DecodeJpegFile(side).size() == QSize(160, 120); }));
    }
  }
  EXPECT_GT(previewsShown, 0u) << "no pass showed its preview";
}

// The top-level boxes of an MP4 file, in order, with the ftyp box's brands.
struct Mp4Layout {
  std::vector<std::string> boxes;
  std::string majorBrand;
  std::vector<std::string> compatibleBrands;
};

// Walks the top-level boxes. Each starts with a big-endian 32-bit size and a 4-byte type. A size
// of 1 means a 64-bit size follows the type, and a size under 8, such as 0, stops the walk. A file
// that cannot be opened yields an empty layout.
Mp4Layout ReadMp4Layout(const std::string& path) {
  Mp4Layout layout;
  QFile f(QFile::decodeName(path.c_str()));
  if (!f.open(QIODevice::ReadOnly)) return layout;
  const QByteArray all = f.readAll();
  auto u32 = [&](qsizetype at) {
    return (quint64(quint8(all[at])) << 24) | (quint64(quint8(all[at + 1])) << 16) |
           (quint64(quint8(all[at + 2])) << 8) | quint64(quint8(all[at + 3]));
  };
  for (qsizetype at = 0; at + 8 <= all.size();) {
    quint64 size = u32(at);
    const std::string type = all.mid(at + 4, 4).toStdString();
    if (size == 1 && at + 16 <= all.size()) size = (u32(at + 8) << 32) | u32(at + 12);
    if (size < 8) break;
    layout.boxes.push_back(type);
    // In ftyp, the major brand sits at offset 8 and a 4-byte minor version at 12; the compatible
    // brands fill the rest of the box. For example, a 28-byte ftyp gives brands at 16, 20 and 24.
    if (type == "ftyp" && size >= 16) {
      layout.majorBrand = all.mid(at + 8, 4).toStdString();
      for (qsizetype b = at + 16; b + 4 <= at + qsizetype(size); b += 4)
        layout.compatibleBrands.push_back(all.mid(b, 4).toStdString());
    }
    // A size that runs past the data ends the loop at the next bounds check.
    at += qsizetype(size);
  }
  return layout;
}

// Like Probe, but with the fields a PSP limits: codec tag, reference frames, B-frame reordering
// depth, bit rate and channel count.
QJsonObject ProbePsp(const std::string& path) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.start("ffprobe",
          {"-v", "error", "-show_entries",
           "stream=codec_type,codec_name,codec_tag_string,profile,level,width,height,pix_fmt,"
           "refs,has_b_frames,bit_rate,sample_rate,channels",
           "-of", "json", QFile::decodeName(path.c_str())});
  p.waitForFinished(30000);
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A preset line of the shipped profile.txt as the settings it sets.
struct ShippedPreset {
  std::string name;
  ConversionSettings settings;
  int width = 0, height = 0;
};

// Reads data/profile.txt and skips lines whose size column is empty. A size such as 480x272 gives
// width 480 and height 272. Rates are read as the number before their unit: fps, kbps or Hz.
std::vector<ShippedPreset> ShippedPresets() {
  std::vector<ShippedPreset> out;
  for (const std::string& line :
       ReadTextFileLines(std::string(TARNICK_SOURCE_DIR) + "/data/profile.txt")) {
    const Preset p = Preset::FromLine(line);
    if (p.Column(ColSize).empty()) continue;
    ShippedPreset s;
    s.name = p.Column(ColName);
    SetFrameSizeRow(s.settings, FrameSizeRowOf(p.Column(ColSize)));
    std::sscanf(p.Column(ColSize).c_str(), "%dx%d", &s.width, &s.height);
    s.settings.Codec = *CodecOfListName(p.Column(ColVideoCodec));
    s.settings.FrameRate = std::stoi(NumberBeforeUnit(p.Column(ColFrameRate), "fps"));
    s.settings.VideoKbps = std::stoi(NumberBeforeUnit(p.Column(ColVideoKbps), "kbps"));
    s.settings.SampleRateHz = std::stoi(NumberBeforeUnit(p.Column(ColSampleRate), "Hz"));
    s.settings.AudioKbps = std::stoi(NumberBeforeUnit(p.Column(ColAudioKbps), "kbps"));
    out.push_back(s);
  }
  return out;
}

// What a PSP needs of every output of every shipped preset, from sources of
// the shapes users have: 5.1 sound, no sound, mono and vertical, odd size.
// Runs go straight through the encoder runner, one pass for every preset
// and source, two passes on the 5.1 one.
TEST_F(BatchWithFfmpeg, EveryShippedPresetPlaysOnAPsp) {
  struct Source {
    const char* name;
    const char* video;
    const char* audio;  // empty: no sound
    int channels;
  };
  const std::vector<Source> shapes{
      {"surround", "testsrc2=size=320x240:rate=30",
       "aevalsrc=sin(440*2*PI*t)|sin(550*2*PI*t)|sin(660*2*PI*t)|0.1*sin(55*2*PI*t)|sin(330*2*PI*t)"
       "|"
       "sin(220*2*PI*t):c=5.1:s=48000",
       6},
      {"silent", "testsrc2=size=320x240:rate=30", "", 0},
      {"vertical", "testsrc2=size=720x1280:rate=30", "sine=frequency=440:sample_rate=44100", 1},
      {"odd", "testsrc2=size=853x480:rate=30", "sine=frequency=330:sample_rate=22050", 1},
  };
  QTemporaryDir work;
  std::vector<std::pair<Source, std::string>> sources;
  for (const Source& s : shapes) {
    const std::string path = work.filePath(QString(s.name) + ".avi").toStdString();
    QStringList args{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", s.video};
    // An empty audio string adds no second input, so the silent source has a video stream only.
    if (*s.audio)
      args << "-f"
           << "lavfi"
           << "-i" << s.audio << "-c:a"
           << "pcm_s16le";
    // Each source lasts two seconds at high quality (-q:v 2), which keeps the many runs short.
    args << "-t"
         << "2"
         << "-c:v"
         << "mpeg4"
         << "-q:v"
         << "2"
         << "-y" << QString::fromStdString(path);
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start("ffmpeg", args);
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_GT(FileSizeOf(path), 0) << s.name;
    sources.emplace_back(s, path);
  }
  const std::vector<ShippedPreset> presets = ShippedPresets();
  // Each of the 8 presets runs on 4 sources, and on the surround one in two passes as well: 40
  // outputs.
  ASSERT_EQ(presets.size(), 8u);

  const std::string logPath = work.filePath("encoder.log").toStdString();
  // The runner is used without a batch, so every pass and the thumbnail are separate runs.
  EncoderRunner runner(work.path().toStdString(), logPath);
  int n = 0;
  for (const ShippedPreset& preset : presets) {
    for (const auto& [shape, source] : sources) {
      for (int passes : {1, 2}) {
        if (passes == 2 && std::string(shape.name) != "surround") continue;
        SCOPED_TRACE(preset.name + " / " + shape.name + " / " + std::to_string(passes) +
                     " pass(es)");
        const std::string out = work.filePath(QString("out%1.mp4").arg(++n)).toStdString();
        // The passes run in order to the same output, each given the pass count and its own
        // number.
        for (int pass = 1; pass <= passes; ++pass) {
          const RunOutcome r =
              RunAndWait(runner, ConversionRun(source, out, preset.settings, passes, pass), {},
                         120000)
                  .Outcome;
          // A failed run reports the last 3000 bytes of the encoder log.
          ASSERT_TRUE(r.Started && r.NormalExit && r.ExitCode == 0) << [&] {
            QFile log(QString::fromStdString(logPath));
            log.open(QIODevice::ReadOnly);
            return log.readAll().right(3000).toStdString();
          }();
        }
        // The side thumbnail is made by its own run from the source, at the path derived from the
        // output.
        const std::string side = MakeSideThumbnailPath(PathStyle::Posix, out);
        EncoderRun thumbnail;
        thumbnail.Kind = EncoderRunKind::SideThumbnail;
        thumbnail.Source = source;
        thumbnail.Output = side;
        ASSERT_TRUE(RunAndWait(runner, thumbnail).Outcome.NormalExit);

        const Mp4Layout layout = ReadMp4Layout(out);
        ASSERT_FALSE(layout.boxes.empty());
        EXPECT_EQ(layout.boxes.front(), "ftyp");
        // If there is no mdat, mdat is end() and the check passes as long as moov exists.
        const auto moov = std::find(layout.boxes.begin(), layout.boxes.end(), "moov");
        const auto mdat = std::find(layout.boxes.begin(), layout.boxes.end(), "mdat");
        EXPECT_TRUE(moov != layout.boxes.end() && moov < mdat) << "moov after mdat";
        EXPECT_EQ(layout.majorBrand, "isom");
        EXPECT_NE(std::find(layout.compatibleBrands.begin(), layout.compatibleBrands.end(), "mp41"),
                  layout.compatibleBrands.end());

        const QJsonObject probe = ProbePsp(out);
        const QJsonObject v = Stream(probe, "video");
        EXPECT_EQ(v["width"].toInt(), preset.width);
        EXPECT_EQ(v["height"].toInt(), preset.height);
        EXPECT_EQ(v["pix_fmt"].toString().toStdString(), "yuv420p");
        // ffprobe gives bit_rate as a string of bits per second; a missing value reads as 0.
        const double kbps = v["bit_rate"].toString().toDouble() / 1000;
        if (std::string(VideoEncoderOf(preset.settings.Codec).ListName) == "LIBX264") {
          EXPECT_EQ(v["codec_name"].toString().toStdString(), "h264");
          EXPECT_EQ(v["profile"].toString().toStdString(), "Main");
          // ffprobe gives the H.264 level times ten: 30 is level 3.0, and the 21 in the test above
          // is 2.1.
          EXPECT_LE(v["level"].toInt(), 30);
          EXPECT_LE(v["refs"].toInt(), 2);
          // A B-pyramid needs a reordering depth of two.
          EXPECT_LE(v["has_b_frames"].toInt(), 1);
        } else {
          EXPECT_EQ(v["codec_name"].toString().toStdString(), "mpeg4");
          EXPECT_EQ(v["profile"].toString().toStdString(), "Simple Profile");
          EXPECT_EQ(v["codec_tag_string"].toString().toStdString(), "mp4v");
          EXPECT_LE(kbps, preset.settings.VideoKbps * 1.05) << "video over the asked rate";
          // The measured rate is printed for every MPEG-4 output, so drift under the 5 % limit can
          // be read in the test log.
          std::cout << "video rate " << preset.settings.VideoKbps << "k asked, " << kbps
                    << "k made: " << preset.name << " / " << shape.name << " / " << passes
                    << " pass(es)\n";
        }
        const QJsonObject a = Stream(probe, "audio");
        if (shape.channels == 0) {
          EXPECT_TRUE(a.isEmpty());
        } else {
          EXPECT_EQ(a["codec_name"].toString().toStdString(), "aac");
          EXPECT_EQ(a["profile"].toString().toStdString(), "LC");
          // Both the 5.1 source and the mono sources must come out stereo.
          EXPECT_EQ(a["channels"].toInt(), 2);
          const int hz = a["sample_rate"].toString().toInt();
          EXPECT_TRUE(hz == 24000 || hz == 44100 || hz == 48000) << hz;
          // The output rate must be one of the three listed rates and also the preset's rate moved
          // to the nearest AAC rate.
          EXPECT_EQ(hz, NearestAacRate(preset.settings.SampleRateHz));
        }
        EXPECT_EQ(DecodeJpegFile(side).size(), QSize(160, 120));
      }
    }
  }
}

// xvid's one pass keeps within 5 % of the asked video rate on a busy
// source of 30 seconds, as ffmpeg's own MPEG-4 encoder does; so do its two
// passes.
TEST_F(BatchWithFfmpeg, XvidKeepsTheAskedRate) {
  QTemporaryDir work;
  EncoderRunner runner(work.path().toStdString(), work.filePath("encoder.log").toStdString());
  // ProbeEncoders asks the very binary the runner will use, so a build without libxvid skips
  // rather than fails.
  if (!ProbeEncoders(runner.EncoderPath()).Has("libxvid")) GTEST_SKIP() << "no libxvid";
  const std::string source = work.filePath("busy.avi").toStdString();
  {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // A 30-second 640x480 moving pattern at near-best quality gives the encoder enough detail to
    // test its rate control.
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                       "testsrc2=size=640x480:rate=30", "-t", "30", "-c:v", "mpeg4", "-q:v", "2",
                       "-y", QString::fromStdString(source)});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_GT(FileSizeOf(source), 0);
  }
  struct Case {
    int sizeIndex, fps, kbps, passes;
  };
  // Covers size rows 4 and 5 at 768 kbps, row 1 at 256 kbps and 15 fps, a low 128 kbps, and one
  // two-pass run.
  const std::vector<Case> cases{
      {4, 30, 768, 1}, {5, 30, 768, 1}, {1, 15, 256, 1}, {4, 15, 128, 1}, {4, 30, 768, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    ConversionSettings s;
    s.OutputFolder = work.path().toStdString();
    s.Codec = VideoCodec::Xvid;
    SetFrameSizeRow(s, c.sizeIndex);
    s.FrameRate = c.fps;
    s.VideoKbps = c.kbps;
    const std::string out = work.filePath(QString("out%1.mp4").arg(++n)).toStdString();
    SCOPED_TRACE(FrameSizeText(FrameSizes[std::size_t(c.sizeIndex)]) + " " + std::to_string(c.fps) +
                 " fps " + std::to_string(c.kbps) + "k, " + std::to_string(c.passes) + " pass(es)");
    for (int pass = 1; pass <= c.passes; ++pass) {
      const RunOutcome r =
          RunAndWait(runner, ConversionRun(source, out, s, c.passes, pass), {}, 300000).Outcome;
      ASSERT_TRUE(r.Started && r.NormalExit && r.ExitCode == 0);
    }
    const QJsonObject v = Stream(ProbePsp(out), "video");
    EXPECT_EQ(v["codec_name"].toString().toStdString(), "mpeg4");
    const double kbps = v["bit_rate"].toString().toDouble() / 1000;
    // The accepted band is 90 % to 105 % of the asked rate; for 768k that is 691.2 to 806.4 kbps.
    EXPECT_LE(kbps, c.kbps * 1.05) << "video over the asked rate";
    EXPECT_GE(kbps, c.kbps * 0.90) << "video far under the asked rate";
    std::cout << "xvid video rate " << c.kbps << "k asked, " << kbps << "k made\n";
  }
}

// The real encoder stops on the cancel button's terminate and its partial
// output is removed.
TEST_F(BatchWithFfmpeg, CancelStopsTheRealEncoder) {
  QTemporaryDir work;
  Batch w;
  w.Scratch = w.EncoderFolder = work.path().toStdString();
  w.LogPath = work.filePath("encoder.log").toStdString();
  w.Sources = {clip_};
  w.Settings.OutputFolder = work.filePath("out").toStdString();
  w.Settings.SideThumbnail = false;
  SetFrameSizeRow(w.Settings, 5);  // the largest frame: the run is still going
  QElapsedTimer t;
  bool cancelled = false;
  // 300 ms after the conversion starts, the stopwatch starts and the running job is cancelled.
  // cancelled stays false when no job exists.
  w.OnConversionStarted = [&](RealBatch& b, const PlannedPass&) {
    QTimer::singleShot(300, [&] {
      t.start();
      cancelled = b.Job && b.Job->Cancel();
    });
  };
  FileOps files;
  BatchResult r = w.Run();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  EXPECT_FALSE(files.Exists(w.Settings.OutputFolder + "/clip.mp4"));
  EXPECT_LT(t.elapsed(), 2000);  // a prompt stop
}

// A tmpfs of `size` mounted at `dir` (made here) while it lives; only root
// may mount one. `Error` says why it was not.
struct SmallTmpfs {
  // Mounted stays false when the folder cannot be made, or when mount fails, exits non-zero or
  // takes more than 10 s. Error then holds the reason or mount's stderr.
  SmallTmpfs(std::string dir, const char* size) : Dir(std::move(dir)) {
    if (!QDir().mkpath(QString::fromStdString(Dir))) {
      Error = "cannot make " + Dir;
      return;
    }
    QProcess mount;
    mount.start("mount", {"-t", "tmpfs", "-o", QString("size=") + size, "tmpfs",
                          QString::fromStdString(Dir)});
    Mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit &&
              mount.exitCode() == 0;
    if (!Mounted) Error = mount.readAllStandardError().toStdString();
  }
  ~SmallTmpfs() {
    // Only a successful mount is undone. Copying is deleted so the unmount happens exactly once.
    if (Mounted) QProcess::execute("umount", {QString::fromStdString(Dir)});
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  std::string Dir;
  bool Mounted = false;
  std::string Error;
};

// A full disk: ffmpeg 5.1 ends with 0 after "Error writing trailer ... No
// space left on device" and leaves a file without its index. Needs a tiny
// tmpfs, which only root may mount.
TEST_F(BatchWithFfmpeg, FullDiskIsAFailedPass) {
  QTemporaryDir work;
  const std::string disk = work.filePath("stick").toStdString();
  // Declared after work, so the tmpfs is unmounted before the folder it sits in is removed.
  const SmallTmpfs mounted(disk, "64k");
  if (!mounted.Mounted)
    GTEST_SKIP() << "cannot mount a 64 KB tmpfs here (needs root): " << mounted.Error;

  Batch w;
  w.Scratch = w.EncoderFolder = work.path().toStdString();
  w.LogPath = work.filePath("encoder.log").toStdString();
  w.Settings.OutputFolder = disk;
  w.Settings.SideThumbnail = false;
  w.Sources = {clip_};
  BatchResult r = w.Run();
  // The batch still runs to its end; the failure is recorded against the pass even though ffmpeg
  // exits 0.
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_EQ(w.Results.size(), 1u);
  EXPECT_NE(w.Results[0].Failure, PassFailure::None);
  // The stick keeps no remainder that looks converted, and has its room back.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(disk + "/clip.mp4")));
}

// Two passes with a full temporary folder: the encoder names only its
// statistics file, the failure names the folder that is full.
TEST_F(BatchWithFfmpeg, AFullTemporaryFolderIsNamed) {
  QTemporaryDir work;
  const std::string tmp = work.filePath("tmp").toStdString();
  const SmallTmpfs mounted(tmp, "256k");
  if (!mounted.Mounted)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << mounted.Error;
  {
    // Full but for a few blocks: the private folders can still be made.
    QFile fill(QString::fromStdString(tmp + "/fill"));
    ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // Writes 4 KB blocks until a write comes up short, which means the tmpfs is full.
    while (fill.write(block) == block.size()) {
    }
  }
  // Stays set for the rest of the test, so both passes' private temporary folders land on the full
  // tmpfs.
  testsupport::ScopedEnv tmpdir("TMPDIR", tmp);
  Batch w;
  w.Scratch = w.EncoderFolder = work.path().toStdString();
  w.LogPath = work.filePath("encoder.log").toStdString();
  w.Settings.OutputFolder = work.filePath("out").toStdString();
  w.Settings.SideThumbnail = false;
  w.Settings.TwoPass = true;
  w.Sources = {clip_};
  const BatchResult r = w.Run();
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_FALSE(w.Results.empty());
  const std::string said = "the temporary folder " + tmp + " is full";
  // Only the start of the last result's Detail is fixed; anything after the folder name may vary.
  EXPECT_EQ(w.Results.back().Detail.substr(0, said.size()), said) << w.Results.back().Detail;
  EXPECT_FALSE(QFile::exists(work.filePath("out/clip.mp4")));
}

// Returns an empty string for a file that cannot be opened, so a missing photo fails the check
// that bytes is not empty.
std::string FileBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The user's photo beside the video, as a bystander and as a source of the
// batch: it keeps its bytes; the photo given as a source is no video and is
// refused before any run.
// The user's own picture of the thumbnail's very size (160x120) is no
// earlier thumbnail: it keeps its bytes and the new pair takes the next
// number, which the next batch then replaces as its own.
TEST_F(BatchWithFfmpeg, PhotoBesideTheVideoKeepsItsBytes) {
  QTemporaryDir work;
  const std::string folder = work.path().toStdString();
  const std::string video = folder + "/holiday.avi";
  const std::string photo = folder + "/holiday.jpg";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(clip_), QString::fromStdString(video)));
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  // A single 160x120 gradient frame written as JPEG, exactly the size of a thumbnail.
  p.start("ffmpeg",
          {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "gradients=size=160x120",
           "-frames:v", "1", "-y", QString::fromStdString(photo)});
  ASSERT_TRUE(p.waitForFinished(30000));
  const std::string bytes = FileBytes(photo);
  ASSERT_FALSE(bytes.empty());

  // Runs three batches: the video alone twice, then the video with the photo. The user's
  // holiday.jpg takes the plain name, so the pair becomes (2), and the second batch replaces that
  // (2) rather than moving on to (3).
  for (const std::vector<std::string>& sources :
       {std::vector<std::string>{video}, std::vector<std::string>{video},
        std::vector<std::string>{video, photo}}) {
    Batch w;
    w.Scratch = w.EncoderFolder = folder;
    w.LogPath = work.filePath("encoder.log").toStdString();
    w.Settings.OutputFolder = folder;
    w.Settings.ThumbnailSecond = 0;  // a still picture has no second 1
    w.Sources = sources;
    BatchResult r = w.Run();
    // The refused photo is what the end message tells of.
    EXPECT_EQ(r.AnyPassFailed, sources.size() == 2) << sources.size();
    EXPECT_EQ(FileBytes(photo), bytes) << sources.size();
    // In every round holiday.mp4 stays absent, and the (2) pair is complete and carries the
    // program's mark.
    EXPECT_FALSE(std::filesystem::exists(folder + "/holiday.mp4"));
    EXPECT_TRUE(IsCompleteMp4File(folder + "/holiday (2).mp4"));
    EXPECT_EQ(DecodeJpegFile(folder + "/holiday (2).jpg").size(), QSize(160, 120));
    EXPECT_TRUE(CarriesProgramMark(folder + "/holiday (2).mp4"));
    EXPECT_TRUE(CarriesProgramMark(folder + "/holiday (2).jpg"));
  }
  // The photo given as a source made nothing.
  EXPECT_FALSE(std::filesystem::exists(folder + "/holiday (3).mp4"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/holiday (3).jpg"));
}

// What ffmpeg says is never read as the verdict: a title tag and a name
// that read like a full disk convert as any other.
TEST_F(BatchWithFfmpeg, TagsAndNamesThatReadLikeErrorsConvert) {
  QTemporaryDir work;
  const std::string folder = work.path().toStdString();
  const std::string tagged = folder + "/Error writing trailer.mkv";
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  // Copies the clip's streams unchanged into a Matroska file whose name, title tag and comment tag
  // read like ffmpeg errors.
  p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-i", QString::fromStdString(clip_),
                     "-c", "copy", "-metadata", "title=No space left on device", "-metadata",
                     "comment=Error closing file", "-y", QString::fromStdString(tagged)});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0);
  Batch w;
  w.Scratch = w.EncoderFolder = folder;
  w.LogPath = work.filePath("encoder.log").toStdString();
  w.Settings.OutputFolder = folder + "/out";
  w.Sources = {tagged};
  const BatchResult r = w.Run();
  EXPECT_FALSE(r.AnyPassFailed) << w.Log();
  const std::string out = folder + "/out/Error writing trailer.mp4";
  EXPECT_TRUE(IsCompleteMp4File(out));
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=title", "-of",
                          "default=nw=1", QString::fromStdString(out)});
  probe.waitForFinished(30000);
  // The title tag must survive the conversion word for word.
  EXPECT_EQ(probe.readAllStandardOutput().toStdString(), "TAG:title=No space left on device\n");
  EXPECT_TRUE(CarriesProgramMark(out));
}

// ffmpeg cuts a picture's name at 1023 bytes: with a deep output folder the
// thumbnail is still written whole under its own name, and nothing else in
// the tree changes.
TEST_F(BatchWithFfmpeg, ThumbnailBeyondTheEncodersNameLimitLandsWhole) {
  QTemporaryDir work;
  std::string folder = work.path().toStdString() + "/out";
  // Appends folders of up to 120 'd's until the path reaches 1016 or 1017 bytes; at 1000, for
  // example, a 16-byte name plus its slash gives 1017. Adding the 200-byte name and .jpg puts the
  // thumbnail path well past 1023 bytes.
  while (folder.size() < 1016)
    folder += "/" + std::string(std::min<std::size_t>(120, 1016 - folder.size()), 'd');
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  const std::string source = work.path().toStdString() + "/" + std::string(200, 's') + ".avi";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(clip_), QString::fromStdString(source)));
  // A user's file placed where the outputs go; its bytes must not change.
  const std::string victim = folder + "/victim";
  { std::ofstream(victim) << "the user's file"; }
  Batch w;
  w.Scratch = w.EncoderFolder = work.path().toStdString();
  w.LogPath = work.filePath("encoder.log").toStdString();
  w.Settings.OutputFolder = folder;
  w.Settings.SideThumbnail = true;
  w.Sources = {source};
  const BatchResult r = w.Run();
  EXPECT_FALSE(r.AnyPassFailed) << w.Log();
  const std::string stem = folder + "/" + std::string(200, 's');
  EXPECT_TRUE(IsCompleteMp4File(stem + ".mp4"));
  EXPECT_EQ(DecodeJpegFile(stem + ".jpg").size(), QSize(160, 120));
  EXPECT_EQ(FileBytes(victim), "the user's file");
  // Only the source, the two outputs and the user's file: no stray picture.
  std::vector<std::string> files;
  // Walks the whole work tree, skipping logs, so a picture written under a cut-off name would show
  // up as an extra file.
  for (const auto& e : std::filesystem::recursive_directory_iterator(work.path().toStdString()))
    if (e.is_regular_file() && e.path().extension() != ".log") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected{source, stem + ".jpg", stem + ".mp4", victim};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// What ffmpeg itself writes: a picture track is found whatever comes first;
// sound alone holds none.
TEST(Mp4Tracks, RealFilesTellTheirVideoTrack) {
  if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) GTEST_SKIP() << "no ffmpeg";
  QTemporaryDir dir;
  const QString both = dir.filePath("both.mp4"), sound = dir.filePath("sound.mp4");
  // The sound is input 0 and is mapped first, so the video is the second track.
  ASSERT_EQ(QProcess::execute("ffmpeg", {"-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "sine=duration=1",
                                         "-f",
                                         "lavfi",
                                         "-i",
                                         "testsrc=duration=1:size=64x48",
                                         "-map",
                                         "0",
                                         "-map",
                                         "1",
                                         "-c:v",
                                         "mpeg4",
                                         "-c:a",
                                         "aac",
                                         both}),
            0);
  ASSERT_EQ(QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                         "sine=duration=1", "-c:a", "aac", sound}),
            0);
  // A file with sound before its picture still reports video, while the sound-only file does not.
  EXPECT_TRUE(Mp4FileHoldsVideo(both.toStdString()));
  EXPECT_FALSE(Mp4FileHoldsVideo(sound.toStdString()));
}

}  // namespace
}  // namespace tarnick
