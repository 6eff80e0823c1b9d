#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/BatchDriver.h"
#include "app/BatchWait.h"
#include "platform/FileOps.h"
#include "platform/JpegImage.h"
#include "platform/WorkFile.h"
#include "support/FakeEncoder.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

using testsupport::FakeEncoderFolder;
using testsupport::ScopedEnv;

// What the main window hands to the batch, and the window itself.
struct Host {
  std::string programFolder;
  std::vector<std::string> sources;
  ConversionSettings settings;
  QWidget main;
  apptest::EnabledChanges watch{main};
  std::vector<bool>& enabled = watch.Changes;  // every change, in order

  BatchRequest Request() const { return BatchRequest{sources, settings, programFolder}; }
};

// What the progress window showed, seen while the encoder ran.
struct Look {
  std::string label1, label2;
  int position = -1, max = -1;
  bool preview = false;
  bool visible = false;
};

int ProgressWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  int n = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<TProgressForm1*>(w)) ++n;
  return n;
}

bool Exists(const std::string& p) {
  return std::filesystem::exists(p);
}

class ProgressBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    driver.SetMainWindow(&host.main);
    host.programFolder = enc.Folder();
    host.settings.OutputFolder = enc.Path("out");
    host.settings.SideThumbnail = false;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
      host.sources.push_back(enc.MakeFile(name, std::string(5500, 'v')));
    watch.setInterval(40);
    QObject::connect(&watch, &QTimer::timeout, [this] {
      TProgressForm1* form = driver.View().Form();
      if (!form) return;
      Look look{form->Label1->Caption(),           form->Label2->Caption(),
                form->ProgressBar1->Position(),    form->ProgressBar1->Max(),
                !form->Image1->Picture().isNull(), form->isVisible()};
      // The first paint, before any file is named, shows the form's own text.
      if (look.label1 == "***.*** -> ***.***") return;
      looks.push_back(look);
      if (onLook) onLook(*form, look);
    });
    watch.start();
  }

  std::string Out(const std::string& name) { return enc.Path("out/" + name); }
  // The conversion in progress has begun its work file: that file, or empty.
  std::string Writing() {
    const std::string p = driver.View().CurrentOutput();
    const bool work = IsWorkFileName(p.substr(p.rfind('/') + 1));
    return work && Exists(p) ? p : std::string();
  }

  FakeEncoderFolder enc;
  Host host;
  TBatchDriver driver;
  DialogRecorder dialogs;
  QTimer watch;
  std::vector<Look> looks;
  std::function<void(TProgressForm1&, const Look&)> onLook;
};

TEST_F(ProgressBatch, ThreeFilesShowNamesBarPreviewAndGrowingSizes) {
  // Each output stops at half and at full size until this test has seen
  // that size, so the test does not depend on the machine's speed.
  const std::string gate = enc.Path("gate-");
  ScopedEnv gated("FAKE_FFMPEG_GATE", gate);
  ScopedEnv bytes("FAKE_FFMPEG_BYTES", "300000");
  bool saved = false;
  std::map<std::string, std::string> half;  // the size first seen, per output
  onLook = [&](TProgressForm1& form, const Look& look) {
    const std::string shown = look.label2.substr(look.label2.find("-> ") + 3);
    // The output grows under its work file's name, which the gate goes by.
    const std::string current = driver.View().CurrentOutput();
    const std::string output = current.substr(current.rfind('/') + 1);
    // Only a label that tells this file's size (not the last one's).
    const bool own = look.label2 == SizeLabelText(5500, FileSizeOf(current));
    if (own && shown != "0KB" && half.emplace(output, shown).second)
      testsupport::Touch(gate + output + ".1");
    if (own && shown != "0KB" && shown != half[output]) testsupport::Touch(gate + output + ".2");
    // One picture for people to look at: names, sizes and preview shown.
    if (saved || !look.preview || look.position != 1 || shown == "0KB") return;
    QDir().mkpath(TARNICK_ARTIFACT_DIR);
    saved = form.Screenshot().save(QString(TARNICK_ARTIFACT_DIR) + "/progress-window.png");
  };
  const BatchResult result = apptest::RunBatch(driver, host.Request());

  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_FALSE(result.AnyPassFailed);
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) EXPECT_TRUE(Exists(Out(name))) << name;

  // Per file: its names and the count of files done before it, out of 3.
  // Each file's preview comes while it is converted.
  std::set<std::pair<std::string, int>> seen;
  std::set<int> previews;
  for (const Look& l : looks) {
    EXPECT_TRUE(l.visible);
    EXPECT_EQ(l.max, 3);
    if (l.preview) previews.insert(l.position);
    EXPECT_NE(l.position, 3);
    seen.insert({l.label1, l.position});
  }
  EXPECT_EQ(previews, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(seen, (std::set<std::pair<std::string, int>>{
                      {"a.avi -> a.mp4", 0}, {"b.avi -> b.mp4", 1}, {"c.avi -> c.mp4", 2}}));

  // The size label ticks while the encoder writes (after the first second):
  // the source's 5KB, and an output that grows.
  std::set<std::string> sizes;
  for (const Look& l : looks)
    if (l.label1 == "a.avi -> a.mp4" && l.label2 != "0KB -> 0KB") sizes.insert(l.label2);
  EXPECT_GE(sizes.size(), 2u);
  for (const std::string& s : sizes) EXPECT_EQ(s.rfind("5KB -> ", 0), 0u) << s;
  EXPECT_TRUE(saved);

  // Afterwards: the window gone, the main window enabled, one beep, no box.
  EXPECT_EQ(driver.View().Form(), nullptr);
  EXPECT_EQ(ProgressWindows(), 0);
  EXPECT_EQ(host.enabled, (std::vector<bool>{false, true}));
  EXPECT_FALSE(driver.IsRunning());
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_EQ(dialogs.Beeps.size(), 1u);
}

// Every run is reaped as it ends: a long batch with thumbnails and
// previews holds under a small descriptor limit.
TEST_F(ProgressBatch, LongBatchHoldsUnderASmallDescriptorLimit) {
  constexpr int Files = 2000;
  host.sources.clear();
  for (int i = 0; i < Files; ++i)
    host.sources.push_back(enc.MakeFile("s" + std::to_string(i) + ".avi", "v"));
  host.settings.SideThumbnail = true;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const BatchResult result = apptest::RunBatch(driver, host.Request(), 600000);
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_FALSE(result.AnyPassFailed);
  EXPECT_EQ(result.PassesRun, Files);
  for (int i : {0, Files / 2, Files - 1}) {
    EXPECT_TRUE(Exists(Out("s" + std::to_string(i) + ".mp4"))) << i;
    EXPECT_TRUE(Exists(Out("s" + std::to_string(i) + ".jpg"))) << i;
  }
  EXPECT_TRUE(dialogs.Boxes.empty());
}

TEST_F(ProgressBatch, TwoPassesWithTheSideThumbnail) {
  host.sources.resize(1);
  host.settings.TwoPass = true;
  host.settings.SideThumbnail = true;
  ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "300");
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_EQ(result.PassesRun, 2);
  EXPECT_TRUE(Exists(Out("a.mp4")));
  // The batch ends once its thumbnail run has.
  EXPECT_EQ(DecodeJpegFile(Out("a.jpg")).size(), QSize(160, 120));
  for (const Look& l : looks) EXPECT_EQ(l.label1, "a.avi -> a.mp4");
  EXPECT_FALSE(Exists(enc.Path("_thumb.jpg")));  // the preview is taken away
  EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(ProgressBatch, FailingFileGivesTheEndMessageAndTheWindowsComeBack) {
  ScopedEnv fail("FAKE_FFMPEG_FAIL", "1");
  host.sources.resize(2);
  // The box comes while the progress window is still up: not beneath it.
  bool shownDuringBox = false, onTopDuringBox = true;
  MessageBoxHandler recorder = SetMessageBoxHandler([&](const MessageBoxCall& call) {
    TProgressForm1* form = driver.View().Form();
    shownDuringBox = form && form->isVisible();
    onTopDuringBox = form && form->OnTop();
    dialogs.Boxes.push_back(call);
    return IDOK;
  });
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  SetMessageBoxHandler(recorder);
  EXPECT_TRUE(shownDuringBox);
  EXPECT_FALSE(onTopDuringBox);
  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_TRUE(result.AnyPassFailed);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text,
            "変換できない非対応ファイルが含まれていました。保存先に指定したフォルダで変換結果をご確"
            "認下さい。");
  EXPECT_EQ(dialogs.Beeps.size(), 2u);
  EXPECT_EQ(host.enabled.back(), true);
  EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(ProgressBatch, MissingEncoderEndsTheBatchWithTheWindowsBack) {
  std::filesystem::remove(enc.Path("ffmpeg"));
  QTemporaryDir emptyPath;
  ScopedEnv path("PATH", emptyPath.path().toStdString());
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  EXPECT_EQ(result.End, BatchEnd::EncoderMissing);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text.rfind("エンコーダ (ffmpeg) を起動できませんでした。", 0), 0u);
  EXPECT_EQ(host.enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(ProgressWindows(), 0);
  EXPECT_FALSE(driver.IsRunning());
}

TEST_F(ProgressBatch, OutputFolderThatCannotBeMadeIsNamedInTheEndMessage) {
  const std::string file = enc.MakeFile("plain-file", "x");
  host.settings.OutputFolder = file + "/out";
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  EXPECT_EQ(result.End, BatchEnd::NoOutputFolder);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text,
            "保存先のフォルダを作成できませんでした。処理を中止します。\n" + file + "/out");
  EXPECT_EQ(host.enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(ProgressBatch, CancelEndsAHangingRunAndTheBatch) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  QElapsedTimer sinceClick;
  std::string work;
  onLook = [&](TProgressForm1& form, const Look&) {
    if (sinceClick.isValid() || (work = Writing()).empty()) return;
    sinceClick.start();
    QTest::mouseClick(form.Button1, Qt::LeftButton, {}, QPoint(10, 10));
  };
  QElapsedTimer total;
  total.start();
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  ASSERT_TRUE(sinceClick.isValid());
  EXPECT_LT(sinceClick.elapsed(), 5000);
  EXPECT_EQ(result.End, BatchEnd::Cancelled);
  EXPECT_FALSE(Exists(work));          // the partial output is removed
  EXPECT_FALSE(Exists(Out("a.mp4")));  // and never named
  EXPECT_FALSE(Exists(Out("b.mp4")));  // and nothing more ran
  EXPECT_TRUE(dialogs.Boxes.empty());
  EXPECT_EQ(host.enabled.back(), true);
  EXPECT_EQ(ProgressWindows(), 0);
  EXPECT_LT(total.elapsed(), 20000);
}

TEST_F(ProgressBatch, CancelAfterTheRunEndedShowsTheMessageAndKeepsTheOutput) {
  ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "200");
  host.sources.resize(2);
  bool clicked = false;
  onLook = [&](TProgressForm1& form, const Look& look) {
    // Once the conversion runs (the file is probed first).
    if (clicked || look.label1 != "a.avi -> a.mp4" || Writing().empty()) return;
    // The conversion ends while the window is busy here, before the batch
    // hears of it.
    int pid = 0;
    ASSERT_TRUE(testsupport::WaitFor([&] {
      for (const auto& run : enc.WorkRuns())
        if (std::find(run.Args.begin(), run.Args.end(), "image2") == run.Args.end()) pid = run.Pid;
      return pid != 0;
    }));
    ASSERT_TRUE(testsupport::WaitFor([&] { return testsupport::ProcessEnded(pid); }));
    clicked = true;
    form.Button1Click();
  };
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  ASSERT_TRUE(clicked);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Text, "変換を中止できませんでした。");
  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_TRUE(Exists(Out("a.mp4")));
  EXPECT_TRUE(Exists(Out("b.mp4")));  // the batch went on
  EXPECT_EQ(ProgressWindows(), 0);
}

TEST_F(ProgressBatch, AbortEndsTheRunningBatch) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  bool aborted = false;
  onLook = [&](TProgressForm1&, const Look&) {
    if (aborted || Writing().empty()) return;
    aborted = true;
    driver.Abort();
  };
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  EXPECT_TRUE(aborted);
  EXPECT_EQ(result.End, BatchEnd::Cancelled);
  EXPECT_FALSE(Exists(Out("a.mp4")));
  EXPECT_FALSE(Exists(Out("b.mp4")));
  EXPECT_EQ(host.enabled.back(), true);
}

// kill -TERM during a batch: the encoder is stopped, its work file
// removed, and the window closed once the batch is over.
TEST_F(ProgressBatch, TerminationSignalAbortsTheBatchThenClosesTheWindow) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  QWidget window;
  window.show();
  driver.QuitOnTerminationSignals(window);
  bool raised = false;
  onLook = [&](TProgressForm1&, const Look&) {
    if (raised || Writing().empty()) return;
    raised = true;
    ::raise(SIGTERM);
  };
  const BatchResult result = apptest::RunBatch(driver, host.Request());
  EXPECT_TRUE(raised);
  EXPECT_EQ(result.End, BatchEnd::Cancelled);
  EXPECT_FALSE(Exists(Out("a.mp4")));
  // Closed once the batch is over, not from inside it.
  ASSERT_TRUE(testsupport::WaitFor([&] {
    QCoreApplication::processEvents();
    return !window.isVisible();
  }));

  window.show();  // between batches it closes at once
  ::raise(SIGHUP);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    QCoreApplication::processEvents();
    return !window.isVisible();
  }));
}

// A termination signal while the end message is open closes it and ends
// the program as it would otherwise: nobody has to press OK first.
TEST(ProgressQuit, TerminationSignalClosesAnOpenMessageBox) {
  FakeEncoderFolder enc;
  ScopedEnv fail("FAKE_FFMPEG_FAIL", "1");
  Host host;
  host.programFolder = enc.Folder();
  host.settings.OutputFolder = enc.Path("out");
  host.settings.SideThumbnail = false;
  host.sources.push_back(enc.MakeFile("a.avi", "v"));
  QWidget window;
  window.show();
  TBatchDriver driver;
  driver.SetMainWindow(&host.main);
  driver.QuitOnTerminationSignals(window);
  bool boxSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (boxSeen || !qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
    boxSeen = true;
    ::raise(SIGTERM);
  });
  watch.start(20);
  QElapsedTimer clock;
  clock.start();
  // The box's own loop runs inside the batch's end: the run returns once
  // the box is gone.
  const BatchResult result = apptest::RunBatch(driver, host.Request(), 20000);
  EXPECT_TRUE(boxSeen);
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_EQ(result.End, BatchEnd::Completed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  ASSERT_TRUE(testsupport::WaitFor([&] {
    QCoreApplication::processEvents();
    return !window.isVisible();
  }));
  EXPECT_TRUE(host.main.isEnabled());
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

struct PassLog : IBatchEvents {
  std::vector<PassResult> Results;
  void PassEnded(const PlannedPass&, const PassResult& r) override { Results.push_back(r); }
};

// Two windows at once: each batch has its own log and private files, and a
// full disk told in one never fails the other's good conversion.
TEST(TwoWindows, OneBatchsFailureNeverReachesTheOther) {
  testsupport::FakeEncoderFolder enc;
  DialogRecorder dialogs;
  const std::string good = enc.MakeFile("a.avi"), bad = enc.MakeFile("b.avi");
  // Every run says what a full disk says; only b's fails.
  ScopedEnv words("FAKE_FFMPEG_STDERR", "Error writing trailer: No space left on device");
  ScopedEnv fail("FAKE_FFMPEG_FAIL_NAME", "b.avi");
  ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "600");
  TBatchDriver one, two;
  PassLog logOne, logTwo;
  one.Subscribe(&logOne);
  two.Subscribe(&logTwo);
  ConversionSettings s;
  s.OutputFolder = enc.Path("out");
  s.SideThumbnail = false;
  int ended = 0;
  one.OnBatchEnded = two.OnBatchEnded = [&](const BatchResult&) { ++ended; };
  ASSERT_TRUE(one.Start(BatchRequest{{good}, s, enc.Folder()}));
  ASSERT_TRUE(two.Start(BatchRequest{{bad}, s, enc.Folder()}));
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended == 2;
      },
      30000));
  ASSERT_EQ(logOne.Results.size(), 1u);
  ASSERT_EQ(logTwo.Results.size(), 1u);
  EXPECT_EQ(logOne.Results[0].End, PassEnd::Done);
  EXPECT_EQ(logTwo.Results[0].Failure, PassFailure::ExitCode);
  EXPECT_TRUE(std::filesystem::exists(enc.Path("out/a.mp4")));
  EXPECT_NE(logOne.Results[0].Run.LogPath, logTwo.Results[0].Run.LogPath);
  // The good batch's log goes; the failed one's is kept for the report.
  EXPECT_FALSE(std::filesystem::exists(logOne.Results[0].Run.LogPath));
  EXPECT_TRUE(std::filesystem::exists(logTwo.Results[0].Run.LogPath));
  std::filesystem::remove(logTwo.Results[0].Run.LogPath);
}

// The end message names each file that was not converted and why, in the
// message itself; it offers the output folder, and the log keeps the list,
// also for a file that never ran.
TEST(EndMessage, NamesEachFileWithItsReasonAndOffersTheFolder) {
  testsupport::FakeEncoderFolder enc;
  DialogRecorder dialogs(IDYES);  // the folder button
  const std::string good = enc.MakeFile("a.avi"), bad = enc.MakeFile("b.avi");
  const std::string pipe = enc.Path("c.avi");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ScopedEnv words("FAKE_FFMPEG_STDERR", "b.avi: Permission denied");
  ScopedEnv fail("FAKE_FFMPEG_FAIL_NAME", "b.avi");
  TBatchDriver driver;
  std::vector<std::string> opened;
  driver.OpenFolder = [&](const std::string& folder) { opened.push_back(folder); };
  PassLog log;
  driver.Subscribe(&log);
  ConversionSettings s;
  s.OutputFolder = enc.Path("out");
  s.SideThumbnail = false;
  bool ended = false;
  driver.OnBatchEnded = [&](const BatchResult&) { ended = true; };
  ASSERT_TRUE(driver.Start(BatchRequest{{good, bad, pipe}, s, enc.Folder()}));
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ended;
      },
      30000));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  const MessageBoxCall& box = dialogs.Boxes[0];
  // The described sentence first, then the list.
  EXPECT_EQ(box.Text,
            "変換できない非対応ファイルが含まれていました。保存先に指定したフォルダで変換結果をご確"
            "認下さい。");
  EXPECT_EQ(box.List,
            "b.avi: エンコーダーが失敗しました: fake encoder: failing as asked\n"
            "c.avi: 通常のファイルではありません(パイプ、デバイス、ソケット)");
  EXPECT_EQ(box.ActionButton, "保存先のﾌｫﾙﾀﾞを開く");
  EXPECT_EQ(opened, std::vector<std::string>{enc.Path("out")});
  // The log holds the list, though the refused file never ran.
  std::string logPath;
  for (const PassResult& r : log.Results)
    if (!r.Run.LogPath.empty()) logPath = r.Run.LogPath;
  ASSERT_FALSE(logPath.empty());
  std::ifstream in(logPath);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(box.List), std::string::npos) << text;
  std::filesystem::remove(logPath);
}

}  // namespace
}  // namespace tarnick
