#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include "platform/FileOps.h"
#include "platform/JpegDecode.h"
#include "platform/WorkFile.h"
#include "support/FakeEncoder.h"
#include "support/FileBytes.h"
#include "support/RealBatch.h"

namespace tarnick {
namespace {

using testsupport::FakeEncoderFolder;
using testsupport::RealBatch;
using testsupport::ScopedEnv;

// A click on the cancel button a little after the conversion started.
void CancelSoon(RealBatch& b, const PlannedPass&) {
  QTimer::singleShot(200, [&b] {
    if (b.Job) {
      EXPECT_TRUE(b.Job->Cancel());
    }
  });
}

RealBatch BatchIn(const FakeEncoderFolder& f) {
  RealBatch b;
  b.Scratch = f.Folder();
  b.EncoderFolder = f.Folder();
  b.Settings.OutputFolder = f.Path("out");
  return b;
}

class BatchProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    w.Scratch = f.Folder();
    w.EncoderFolder = f.Folder();
    w.Settings.OutputFolder = f.Path("out");
    for (const char* n : {"a.avi", "b.avi"}) w.Sources.push_back(f.MakeFile(n));
  }
  BatchResult Run() { return w.Run(); }

  FakeEncoderFolder f;
  RealBatch w;
  FileOps files;
};

TEST_F(BatchProcess, CancelTerminatesTheRunRemovesItsOutputAndEndsTheBatch) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  w.OnConversionStarted = CancelSoon;
  BatchResult r = Run();
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  EXPECT_FALSE(files.Exists(f.Path("out/a.mp4")));
  EXPECT_FALSE(files.Exists(f.Path("out/b.mp4")));
  auto runs = f.WorkRuns();
  // Preview, side thumbnail and the one conversion of a.avi; nothing of b.avi.
  int conversions = 0;
  for (const auto& run : runs) {
    EXPECT_EQ(run.Args[1], w.Sources[0]);
    conversions += std::find(run.Args.begin(), run.Args.end(), "image2") == run.Args.end();
  }
  EXPECT_EQ(conversions, 1);
  EXPECT_FALSE(r.AnyPassFailed);
  ASSERT_FALSE(w.Results.empty());
  EXPECT_EQ(w.Results.back().End, PassEnd::Cancelled);
}

TEST_F(BatchProcess, FailingEncoderFailsEachPassAndTheBatchGoesOn) {
  ScopedEnv fail("FAKE_FFMPEG_FAIL", "1");
  BatchResult r = Run();
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_EQ(r.PassesRun, 2);
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_EQ(w.Results.size(), 2u);
  for (const PassResult& p : w.Results) EXPECT_EQ(p.Failure, PassFailure::ExitCode);
}

TEST_F(BatchProcess, EncoderThatWritesNothingFailsThePass) {
  ScopedEnv none("FAKE_FFMPEG_NO_OUTPUT", "1");
  EXPECT_TRUE(Run().AnyPassFailed);
  ASSERT_FALSE(w.Results.empty());
  EXPECT_EQ(w.Results[0].Failure, PassFailure::NoOutput);
}

TEST_F(BatchProcess, MissingEncoderEndsTheBatchNamingWhereItWasLookedFor) {
  FakeEncoderFolder empty(false);
  ScopedEnv path("PATH", empty.Folder());
  w.EncoderFolder = empty.Folder();
  w.LogPath = empty.Path("stderr.log");
  BatchResult r = Run();
  EXPECT_EQ(r.End, BatchEnd::EncoderMissing);
  EXPECT_NE(EncoderRunner(empty.Folder(), w.LogPath).EncoderSearchText().find(empty.Path("ffmpeg")),
            std::string::npos);
  EXPECT_EQ(w.Results.size(), 1u);  // no further file is tried
}

// A thumbnail run still going at a cancel is ended, and nothing of it is
// left behind once the batch is over, however late it would have written.
TEST_F(BatchProcess, CancelEndsTheFilesThumbnailRunsAndRemovesWhatTheyWrote) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  ScopedEnv late("FAKE_FFMPEG_THUMB_DELAY_MS", "1500");
  w.OnConversionStarted = CancelSoon;
  BatchResult r = Run();
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  // Every run is over (ended, not left to write later), then nothing is there.
  for (const auto& run : f.WorkRuns())
    EXPECT_TRUE(testsupport::WaitFor([&] { return ::kill(run.Pid, 0) != 0; }, 1000)) << run.Pid;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.Path("out/a.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.Path("_thumb.jpg"))));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.Path("out/a.mp4"))));
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A pipe in the list is refused without being opened, and the batch goes
// on. Should anything block on it, the watchdog opens it for writing, which
// frees the reader, and the test fails instead of hanging.
TEST_F(BatchProcess, PipeInTheListIsRefusedAndTheBatchGoesOn) {
  const std::string fifo = f.Path("pipe.avi");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  w.Sources = {fifo, w.Sources[0]};
  std::atomic<bool> done{false}, blocked{false};
  std::thread watchdog([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (!done) {
      // Succeeds only while someone has the pipe open for reading.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        blocked = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  BatchResult r = Run();
  done = true;
  watchdog.join();
  EXPECT_FALSE(blocked) << "the batch blocked on the pipe";
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_TRUE(r.AnyPassFailed);
  EXPECT_TRUE(files.IsCompleteMp4(f.Path("out/a.mp4")));
  for (const auto& run : f.WorkRuns()) EXPECT_NE(run.Args[1], fifo);
  EXPECT_EQ(files.FileSize(fifo), -1);
}

// A pass is judged by the encoder's exit and the file it wrote, never by
// its words, which a file name or a tag can fill.
TEST_F(BatchProcess, OnlyTheOutputItselfTellsACutFile) {
  {
    ScopedEnv cut("FAKE_FFMPEG_NO_MOOV", "1");
    BatchResult r = Run();
    EXPECT_TRUE(r.AnyPassFailed);
    ASSERT_EQ(w.Results.size(), 2u);
    for (const PassResult& p : w.Results) EXPECT_EQ(p.Failure, PassFailure::IncompleteOutput);
    EXPECT_FALSE(files.Exists(f.Path("out/a.mp4")));
    EXPECT_FALSE(files.Exists(f.Path("out/b.mp4")));
  }
  for (const char* words : {"No space left on device", "Error writing trailer of a.mp4"}) {
    ScopedEnv said("FAKE_FFMPEG_STDERR", words);
    BatchResult r = Run();
    EXPECT_FALSE(r.AnyPassFailed) << words;
    EXPECT_TRUE(files.IsCompleteMp4(f.Path("out/a.mp4"))) << words;
  }
}

// Whatever stands at an output's or thumbnail's name and was not made by
// the program keeps its bytes; the new pair takes the next number. An
// earlier output of the program is replaced, and through a link only the
// link is.
TEST_F(BatchProcess, FilesTheProgramDidNotMakeKeepTheirBytes) {
  const std::string video = f.MakeFile("holiday.avi");
  w.Settings.OutputFolder = f.Path("out");
  w.Settings.SideThumbnail = true;
  w.Sources = {video};
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f.Path("out"))));
  const std::string photo = f.MakeFile("out/holiday.jpg", "the user's 160x120 photo");
  const std::string film = f.MakeFile("out/holiday (2).mp4", "the user's own film");
  const std::string notes = f.MakeFile("notes.txt", "the user's notes");
  ASSERT_EQ(::symlink(notes.c_str(), f.Path("out/holiday (3).mp4").c_str()), 0);
  const std::string hard = f.MakeFile("kept.txt", "a hard link's other name");
  ASSERT_EQ(::link(hard.c_str(), f.Path("out/holiday (4).jpg").c_str()), 0);

  BatchResult r = Run();
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_EQ(Bytes(photo), "the user's 160x120 photo");
  EXPECT_EQ(Bytes(film), "the user's own film");
  EXPECT_EQ(Bytes(notes), "the user's notes");
  EXPECT_EQ(Bytes(hard), "a hard link's other name");
  const std::string out = f.Path("out/holiday (5).mp4");
  EXPECT_TRUE(files.IsCompleteMp4(out));
  const std::string side = f.Path("out/holiday (5).jpg");
  const auto size = DecodedJpegFileSize(side);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->Width, 160);
  const std::string own = files.SourceFingerprint(video);
  EXPECT_TRUE(files.MayTakeName(side, own)) << "the thumbnail carries the mark";
  EXPECT_TRUE(files.MayTakeName(out, own));
  EXPECT_FALSE(files.MayTakeName(photo, own));

  // The next batch replaces its own pair, and a link to it is replaced by
  // the new file while the file it led to stays.
  const std::string before = Bytes(out);
  ASSERT_EQ(::rename(out.c_str(), f.Path("old.mp4").c_str()), 0);
  ASSERT_EQ(::symlink(f.Path("old.mp4").c_str(), out.c_str()), 0);
  r = Run();
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_EQ(Bytes(f.Path("old.mp4")), before);
  struct stat st {};
  ASSERT_EQ(::lstat(out.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced, not written through";
  EXPECT_TRUE(files.IsCompleteMp4(out));
  EXPECT_FALSE(files.Exists(f.Path("out/holiday (6).mp4")));
  // No work file is left beside the outputs.
  for (const auto& e : std::filesystem::directory_iterator(f.Path("out")))
    EXPECT_FALSE(IsWorkFileName(e.path().filename().string())) << e.path();
}

// Only an unchanged output of the same source is replaced: another
// recording of the same name, a copy the user edited (ffmpeg keeps the
// comment) and an output of an older version (its mark names no source)
// keep their bytes, and the new output takes the next number.
TEST_F(BatchProcess, OnlyAnUnchangedOutputOfTheSameSourceIsReplaced) {
  w.Settings.OutputFolder = f.Path("out");
  w.Settings.SideThumbnail = false;
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f.Path("out"))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f.Path("dvd1"))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(f.Path("dvd2"))));
  const std::string day1 = f.MakeFile("dvd1/VTS_01_1.VOB", std::string(3000, 'a'));
  const std::string day2 = f.MakeFile("dvd2/VTS_01_1.VOB", std::string(3000, 'b'));
  const std::string out = f.Path("out/VTS_01_1.mp4");

  w.Sources = {day1};
  ASSERT_FALSE(Run().AnyPassFailed);
  const std::string first = Bytes(out);
  ASSERT_FALSE(first.empty());
  // The same source again: its unchanged output is its own to replace.
  ASSERT_FALSE(Run().AnyPassFailed);
  EXPECT_FALSE(files.Exists(f.Path("out/VTS_01_1 (2).mp4")));
  // Another disc's file of the same name: the first output stays.
  w.Sources = {day2};
  ASSERT_FALSE(Run().AnyPassFailed);
  EXPECT_EQ(Bytes(out), first);
  EXPECT_TRUE(files.IsCompleteMp4(f.Path("out/VTS_01_1 (2).mp4")));

  // The user edits the first output in place (the mark comes along).
  std::string edited = first;
  edited[edited.size() / 2] ^= 0x55;
  testsupport::WriteAll(out, edited);
  w.Sources = {day1};
  ASSERT_FALSE(Run().AnyPassFailed);
  EXPECT_EQ(Bytes(out), edited);
  EXPECT_TRUE(files.IsCompleteMp4(f.Path("out/VTS_01_1 (3).mp4")));

  // An output of an older version: the program's mark without a source.
  const std::string old = f.Path("out/old.mp4");
  std::string older = Bytes(f.Path("out/VTS_01_1 (3).mp4"));
  const std::size_t at = older.find(std::string(ProgramMark) + " source=");
  ASSERT_NE(at, std::string::npos);
  older.replace(at + ProgramMark.size(), 8 + 32 + 7 + 64, std::string(8 + 32 + 7 + 64, ' '));
  testsupport::WriteAll(old, older);
  EXPECT_TRUE(CarriesProgramMark(old));
  EXPECT_FALSE(files.MayTakeName(old, files.SourceFingerprint(day1)));
  EXPECT_TRUE(files.MayTakeName(f.Path("out/VTS_01_1 (3).mp4"), files.SourceFingerprint(day1)));
  EXPECT_FALSE(files.MayTakeName(f.Path("out/VTS_01_1 (3).mp4"), files.SourceFingerprint(day2)));
}

// Every spelling of a source that is also the output's name: the source
// keeps its bytes, the other file is numbered, the self-named one refused.
TEST(BatchIdentity, NoSpellingOfASourceIsEverWrittenOver) {
  FakeEncoderFolder f;
  const QString old = QDir::currentPath();
  struct Case {
    const char* form;
    std::function<std::string(const std::string& dir, const std::string& other)> spell;
  };
  const std::vector<Case> cases{
      {"relative", [](const std::string&, const std::string&) { return std::string("a.mp4"); }},
      {"./", [](const std::string&, const std::string&) { return std::string("./a.mp4"); }},
      {"../x/.. (no x)",
       [](const std::string& d, const std::string&) {
         return "../" + d.substr(d.rfind('/') + 1) + "/x/../a.mp4";
       }},
      {"../x/.. (x a folder)",
       [](const std::string& d, const std::string&) {
         EXPECT_TRUE(QDir().mkpath(QString::fromStdString(d + "/x")));
         return "../" + d.substr(d.rfind('/') + 1) + "/x/../a.mp4";
       }},
      {"//", [](const std::string& d, const std::string&) { return d + "//a.mp4"; }},
      {"symlink to the source",
       [](const std::string& d, const std::string& other) {
         std::string link = other + "/a.mp4";
         EXPECT_EQ(::symlink((d + "/a.mp4").c_str(), link.c_str()), 0);
         return link;
       }},
      {"hard link",
       [](const std::string& d, const std::string& other) {
         std::string link = other + "/a.mp4";
         EXPECT_EQ(::link((d + "/a.mp4").c_str(), link.c_str()), 0);
         return link;
       }},
      {"folder through a link",
       [](const std::string& d, const std::string& other) {
         std::string link = other + "/folder";
         EXPECT_EQ(::symlink(d.c_str(), link.c_str()), 0);
         return link + "/a.mp4";
       }},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    const std::string dir = root.filePath("videos").toStdString();
    const std::string other = root.filePath("other").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(other)));
    { std::ofstream(dir + "/a.avi") << "video"; }
    { std::ofstream(dir + "/a.mp4") << "original bytes"; }
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir)));
    RealBatch w = BatchIn(f);
    w.Settings.OutputFolder = ".";
    w.Settings.SideThumbnail = false;
    w.Sources = {"a.avi", c.spell(dir, other)};
    FileOps files;
    BatchResult r = w.Run();
    EXPECT_EQ(Bytes(dir + "/a.mp4"), "original bytes") << c.form;
    EXPECT_TRUE(files.IsCompleteMp4(dir + "/a (2).mp4")) << c.form;
    EXPECT_TRUE(r.AnyPassFailed) << c.form;  // the source named as its own output
    EXPECT_EQ(r.PassesRun, 1) << c.form;
    QDir::setCurrent(old);
  }
}

// Another letter case names the same file only on a mount that ignores
// case; where the temporary folder does not, the case is left out.
TEST(BatchIdentity, OtherLetterCaseOnACaseInsensitiveMount) {
  const char* dirEnv = std::getenv("TARNICK_CASELESS_DIR");
  QTemporaryDir probeDir(dirEnv ? QString(dirEnv) + "/t-XXXXXX" : QDir::tempPath() + "/t-XXXXXX");
  ASSERT_TRUE(probeDir.isValid());
  const std::string dir = probeDir.path().toStdString();
  { std::ofstream(dir + "/Clip.MP4") << "original bytes"; }
  struct stat st {};
  if (::stat((dir + "/clip.mp4").c_str(), &st) != 0)
    GTEST_SKIP() << "no case-insensitive mount here (set TARNICK_CASELESS_DIR to a folder on one)";
  FakeEncoderFolder f;
  { std::ofstream(dir + "/clip.avi") << "video"; }
  RealBatch w = BatchIn(f);
  w.Settings.OutputFolder = dir;
  w.Settings.SideThumbnail = false;
  w.Sources = {dir + "/clip.avi", dir + "/CLIP.mp4"};
  BatchResult r = w.Run();
  EXPECT_EQ(Bytes(dir + "/Clip.MP4"), "original bytes");
  EXPECT_TRUE(r.AnyPassFailed);
}

}  // namespace
}  // namespace tarnick
