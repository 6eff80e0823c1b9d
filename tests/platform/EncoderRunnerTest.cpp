/*
 * Drives EncoderRunner against a fake encoder in a temporary folder and checks what each run
 * receives and what the runner reports back. Start launches a process without a shell and without
 * waiting. Its end arrives later through the Ended callback while Qt events are processed. The
 * returned handle can Terminate a run and kills it after KillAfterMs if it does not stop. Other
 * tests cover the argument line and its log, progress reports, the private folders for two-pass
 * statistics and logs and their pruning, the one-time encoder list probe, and how LocateEncoder
 * and FindOnPath find the program.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/CommandLine.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "platform/JpegImage.h"
#include "support/FakeEncoder.h"
#include "support/RealBatch.h"

namespace tarnick {
namespace {

using testsupport::ConversionRun;
using testsupport::FakeEncoderFolder;
using testsupport::RunAndWait;
using testsupport::ScopedEnv;
using testsupport::WaitFor;

ConversionSettings Settings(const std::string& folder) {
  ConversionSettings s;
  s.OutputFolder = folder;
  return s;
}

EncoderRun ThumbnailRun(EncoderRunKind kind, const std::string& source, const std::string& output) {
  EncoderRun r;
  r.Kind = kind;
  r.Source = source;
  r.Output = output;
  return r;
}

// Neither running nor left as a zombie of ours.
bool ProcessGone(int pid) {
  // An absent or unreadable stat file means there is no such process.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  if (all.empty()) return true;
  // The command name sits in parentheses and may itself hold spaces or ), so parsing starts after
  // the last ). The state letter and the parent id follow.
  std::istringstream rest(all.substr(all.rfind(')') + 1));
  char state = 0;
  int ppid = 0;
  rest >> state >> ppid;
  // A zombie counts as gone only if another process is its parent. A zombie still owned by this
  // test would mean the runner never reaped it.
  return state == 'Z' && ppid != ::getpid();
}

std::string Text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(EncoderRunner, ArgumentsArriveWholeWithoutAShell) {
  FakeEncoderFolder f;
  // The name holds a space, a double quote, $HOME and single quotes. A shell between the runner
  // and the encoder would split or expand it, so finding it unchanged in Args shows no shell was
  // used.
  const std::string source = f.MakeFile("a b\"c$HOME 'x'.avi");
  const std::string output = MakeOutputPath(PathStyle::Posix, f.Folder(), source);
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  auto r = RunAndWait(runner, ConversionRun(source, output, Settings(f.Folder())));
  ASSERT_TRUE(r.Ended);
  EXPECT_TRUE(r.Outcome.Started);
  EXPECT_TRUE(r.Outcome.NormalExit);
  EXPECT_EQ(r.Outcome.ExitCode, 0);
  auto runs = f.WorkRuns();
  ASSERT_EQ(runs.size(), 1u);
  // Without a probe the frame is filled and the encoder picks the streams.
  const std::vector<std::string> expected{
      "-i",
      source,
      "-y",
      "-map_chapters",
      "-1",
      "-flags",
      "bitexact",
      "-vf",
      "fps=15:start_time=0,scale=320:240:in_color_matrix="
      "bt601:out_color_matrix=bt601:out_range=tv,setparams="
      "range=tv:color_primaries=smpte170m:color_trc=smpte170m:"
      "colorspace=smpte170m,setsar=1",
      "-vcodec",
      "libx264",
      "-b:v",
      "372k",
      "-acodec",
      "libfaac",
      "-ab",
      "64k",
      "-ar",
      "24000",
      "-pix_fmt",
      "yuv420p",
      "-profile:v",
      "main",
      "-level",
      "2.1",
      "-refs",
      "2",
      "-x264-params",
      "b-pyramid=none:vbv-init=0.5:mbtree=0:rc-lookahead=5:ipratio=1.1",
      "-maxrate",
      "372k",
      "-bufsize",
      "96k",
      "-ac",
      "2",
      "-movflags",
      "+faststart",
      "-metadata",
      "comment=" + std::string(ProgramMark),
      output};
  EXPECT_EQ(runs[0].Args, expected);
  // The fake records whether its standard input was the null device, and every run is expected to
  // get it.
  EXPECT_TRUE(runs[0].StdinNull);
  EXPECT_EQ(FileSizeOf(output), 4096);
  // The handle tells the line that ran.
  std::vector<std::string> line{runner.EncoderPath()};
  line.insert(line.end(), expected.begin(), expected.end());
  // CommandLine is the encoder's path followed by exactly the arguments it received.
  EXPECT_EQ(r.CommandLine, line);
}

// A Linux name is bytes: one written on Windows in code page 932 holds
// 0x82 0xA0 ("あ"), which is no UTF-8. Every run gets those bytes as they are.
TEST(EncoderRunner, NamesThatAreNoUtf8ReachTheEncoderByteForByte) {
  FakeEncoderFolder f;
  const std::string folder = f.Folder() + "/\x82\xa0 dir";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string source = folder + "/clip\x82\xa0.avi";
  { std::ofstream(source, std::ios::binary) << "source"; }
  const std::string output = MakeOutputPath(PathStyle::Posix, folder, source);
  const std::string side = MakeSideThumbnailPath(PathStyle::Posix, output);
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  // Both passes of a two-pass conversion run here. They and the side thumbnail must each get the
  // source bytes unchanged right after -i.
  for (int pass : {1, 2}) {
    auto r = RunAndWait(runner, ConversionRun(source, output, Settings(folder), 2, pass));
    EXPECT_TRUE(r.Outcome.Started);
    EXPECT_EQ(r.Outcome.ExitCode, 0) << pass;
  }
  EXPECT_TRUE(RunAndWait(runner, ThumbnailRun(EncoderRunKind::SideThumbnail, source, side)).Ended);
  auto runs = f.WorkRuns();
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& run : runs) {
    ASSERT_GE(run.Args.size(), 2u);
    EXPECT_EQ(run.Args[1], source);
    EXPECT_TRUE(run.StdinNull);
  }
  EXPECT_EQ(runs[0].Args.back(), output);
  EXPECT_EQ(runs[2].Args.back(), side);
  // Readable output at these paths shows the bytes also survived for the files the encoder wrote.
  EXPECT_TRUE(IsCompleteMp4File(output));
  EXPECT_EQ(DecodeJpegFile(side).size(), QSize(160, 120));
}

TEST(EncoderRunner, RunsAreNotWaitedForAndAreReapedWhenTheyEnd) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  const std::string side = f.MakeFile("clip.jpg", "old");
  const std::string preview = MakePreviewThumbnailPath(PathStyle::Posix, f.Folder());
  // Thumbnail runs are slowed by 300 ms, so a Start that waited for its run would show in the
  // timer.
  ScopedEnv delay("FAKE_FFMPEG_THUMB_DELAY_MS", "300");
  int ended = 0;
  IEncoderRunner::Callbacks calls;
  calls.Ended = [&](const RunOutcome& o) {
    EXPECT_TRUE(o.Started && o.NormalExit && o.ExitCode == 0);
    ++ended;
  };
  QElapsedTimer t;
  t.start();
  auto a = runner.Start(ThumbnailRun(EncoderRunKind::SideThumbnail, source, side), calls);
  auto b = runner.Start(ThumbnailRun(EncoderRunKind::PreviewThumbnail, source, preview), calls);
  EXPECT_LT(t.elapsed(), 250);  // not waited for
  EXPECT_EQ(ended, 0);          // never reported from inside the start
  // Ended is only delivered while events are processed, so the wait pumps them.
  ASSERT_TRUE(WaitFor([&] {
    QCoreApplication::processEvents();
    return ended == 2;
  }));
  EXPECT_EQ(DecodeJpegFile(preview).size(), QSize(80, 60));
  EXPECT_EQ(DecodeJpegFile(side).size(), QSize(160, 120));
  for (const auto& run : f.WorkRuns()) {
    EXPECT_TRUE(run.StdinNull);
    // Each finished process must have been reaped, not left as a zombie of this test.
    EXPECT_TRUE(ProcessGone(run.Pid)) << run.Pid;
  }
  EXPECT_FALSE(a->Running());
  // Once a run has ended, Terminate has nothing to stop and returns false.
  EXPECT_FALSE(a->Terminate());  // nothing left to end
}

TEST(EncoderRunner, TerminateEndsAHangingRunAndKillsOneThatIgnoresIt) {
  struct Case {
    bool ignoresTerm;
    int maxMs;
  };
  // In the first case the fake obeys the termination request within two seconds. In the second it
  // ignores the request, so the run ends only when the runner kills it after KillAfterMs, with the
  // same margin.
  for (Case c : {Case{false, 2000}, Case{true, EncoderRunner::KillAfterMs + 2000}}) {
    FakeEncoderFolder f;
    const std::string source = f.MakeFile("clip.avi");
    ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
    ScopedEnv term("FAKE_FFMPEG_IGNORE_TERM", c.ignoresTerm ? "1" : "0");
    EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
    QElapsedTimer t;
    bool terminated = false;
    auto r = RunAndWait(runner, ConversionRun(source, f.Path("out.mp4"), Settings(f.Folder())),
                        [&](IEncoderProcess& p) {
                          // Terminate is called only after the fake has recorded its run, so the
                          // request reaches a process that is really hanging rather than one still
                          // starting.
                          ASSERT_TRUE(WaitFor([&] { return f.WorkRuns().size() == 1; }));
                          t.start();
                          terminated = p.Terminate();
                        });
    EXPECT_TRUE(terminated);
    ASSERT_TRUE(r.Ended);
    EXPECT_TRUE(r.Outcome.Started);
    EXPECT_LT(t.elapsed(), c.maxMs);
    if (c.ignoresTerm) {
      // Ending no sooner than KillAfterMs minus 100 ms shows the kill waited its turn, and a
      // killed process does not exit normally.
      EXPECT_GE(t.elapsed(), EncoderRunner::KillAfterMs - 100);
      EXPECT_FALSE(r.Outcome.NormalExit);
    }
    EXPECT_TRUE(ProcessGone(f.WorkRuns()[0].Pid));
  }
}

TEST(EncoderRunner, ThumbnailRunEndsWithTheProgram) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  // A delay of 600000 ms, ten minutes, keeps the thumbnail run alive until something ends it.
  ScopedEnv hang("FAKE_FFMPEG_THUMB_DELAY_MS", "600000");
  auto p =
      runner.Start(ThumbnailRun(EncoderRunKind::SideThumbnail, source, f.Path("clip.jpg")), {});
  ASSERT_TRUE(WaitFor([&] { return f.WorkRuns().size() == 1; }));
  const int pid = f.WorkRuns()[0].Pid;
  // The process is first shown to be alive, so the later check proves that Terminate ended it.
  EXPECT_FALSE(ProcessGone(pid));
  // What the end of a cancelled batch and the program's quit do.
  EXPECT_TRUE(p->Terminate());
  // Events are processed while polling, so the runner can handle the end and reap the process.
  EXPECT_TRUE(WaitFor([&] {
    QCoreApplication::processEvents();
    return ProcessGone(pid);
  })) << pid;
}

TEST(EncoderRunner, FailingRunReportsItsExitCodeAndKeepsItsMessages) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  ScopedEnv fail("FAKE_FFMPEG_FAIL", "1");
  const std::string logPath = f.Path("stderr.log");
  EncoderRunner runner(f.Folder(), logPath);
  auto r = RunAndWait(runner, ConversionRun(source, f.Path("o.mp4"), Settings(f.Folder())));
  EXPECT_TRUE(r.Outcome.Started);
  EXPECT_TRUE(r.Outcome.NormalExit);
  // The fake's exit status 1 comes back as a normal exit carrying that code.
  EXPECT_EQ(r.Outcome.ExitCode, 1);
  EXPECT_EQ(r.Outcome.LogPath, logPath);
  const std::string log = Text(logPath);
  // The log records the line that ran, as a shell would take it.
  EXPECT_NE(log.find("$ " + ShellQuoted(r.CommandLine) + "\n"), std::string::npos) << log;
  // LogStart points just past the first line, the command line, where the encoder's own messages
  // begin.
  EXPECT_EQ(r.Outcome.LogStart, log.find('\n') + 1);
  EXPECT_NE(log.find("failing as asked"), std::string::npos);
}

TEST(EncoderRunner, ProgressTellsTheLengthAndHowFarTheEncoderIs) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  // Writing is stretched to 1200 ms so that at least one report arrives before the end, and the
  // fake reports a length of 40 seconds.
  ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "1200");
  ScopedEnv length("FAKE_FFMPEG_DURATION", "40");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"), true);
  auto r = RunAndWait(runner, ConversionRun(source, f.Path("o.mp4"), Settings(f.Folder())));
  EXPECT_EQ(r.Outcome.ExitCode, 0);
  ASSERT_GE(r.Progress.size(), 2u);
  // The last report carries the full length and an encoded time equal to it.
  EXPECT_EQ(r.Progress.back().DurationSeconds, 40.0);
  ASSERT_TRUE(r.Progress.back().EncodedSeconds);
  EXPECT_DOUBLE_EQ(*r.Progress.back().EncodedSeconds, 40.0);
  // Some report came while it still worked.
  bool partway = false;
  for (const auto& p : r.Progress)
    partway = partway || (p.EncodedSeconds && *p.EncodedSeconds < 40.0);
  EXPECT_TRUE(partway);
  // The report's file is the runner's own.
  const auto runs = f.WorkRuns();
  const auto& a = runs.at(0).Args;
  // The -progress target must be a file of the runner's own, judged by the tarnick- and progress-
  // parts of its path.
  auto at = std::find(a.begin(), a.end(), "-progress");
  ASSERT_NE(at, a.end());
  EXPECT_NE(at[1].find("/tarnick-"), std::string::npos) << at[1];
  EXPECT_NE(at[1].find("/progress-"), std::string::npos) << at[1];
}

TEST(EncoderRunner, TwoPassLogStaysInAPrivateFolderThatIsRemoved) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  ConversionSettings s = Settings(f.Folder());
  s.TwoPass = true;
  for (int pass : {1, 2}) {
    auto r = RunAndWait(runner, ConversionRun(source, f.Path("o.mp4"), s, 2, pass));
    EXPECT_EQ(r.Outcome.ExitCode, 0) << pass;  // pass 2 finds pass 1's statistics
  }
  auto runs = f.WorkRuns();
  ASSERT_EQ(runs.size(), 2u);
  std::string logs[2];
  for (int i = 0; i < 2; ++i) {
    auto& a = runs[static_cast<std::size_t>(i)].Args;
    auto it = std::find(a.begin(), a.end(), "-passlogfile");
    ASSERT_NE(it, a.end());
    logs[i] = *(it + 1);
  }
  // Both passes use the same statistics path, so pass 2 reads what pass 1 wrote. By the end its
  // whole folder is gone.
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(QString::fromStdString(logs[0])).path()));
  // Neither the working directory nor the encoder's folder gets a default ffmpeg2pass-0.log.
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("ffmpeg2pass-0.log")));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(f.Path("ffmpeg2pass-0.log"))));
}

TEST(EncoderRunner, EncoderListIsAskedOncePerEncoder) {
  FakeEncoderFolder f;
  const std::string source = f.MakeFile("clip.avi");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  for (int i = 0; i < 2; ++i)
    RunAndWait(runner, ConversionRun(source, f.Path("o.mp4"), Settings(f.Folder())));
  RunAndWait(runner, ThumbnailRun(EncoderRunKind::PreviewThumbnail, source, f.Path("_thumb.jpg")));
  // Three runs did work, and exactly one other run was made: the encoder list probe, shared by all
  // three.
  EXPECT_EQ(f.WorkRuns().size(), 3u);
  EXPECT_EQ(f.Runs().size() - f.WorkRuns().size(), 1u);
}

TEST(EncoderRunner, MissingEncoderIsReportedAsNotStarted) {
  // The folder holds no fake encoder and PATH points only at it, so no ffmpeg can be found.
  FakeEncoderFolder f(false);
  const std::string source = f.MakeFile("clip.avi");
  ScopedEnv path("PATH", f.Folder());
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  auto r = RunAndWait(runner, ConversionRun(source, f.Path("o.mp4"), Settings(f.Folder())));
  ASSERT_TRUE(r.Ended);
  // The run still ends and reports Started as false instead of hanging, and the search text names
  // the place that was tried.
  EXPECT_FALSE(r.Outcome.Started);
  EXPECT_NE(runner.EncoderSearchText().find(f.Path("ffmpeg")), std::string::npos);
}

TEST(EncoderLocator, ProgramFolderFirstThenPath) {
  FakeEncoderFolder withEncoder;
  // The program folder's own ffmpeg is used when it is there.
  EncoderLocation here = LocateEncoder(withEncoder.Folder());
  EXPECT_EQ(here.Path, withEncoder.Path("ffmpeg"));

  // A folder whose "ffmpeg" is not executable, and a PATH with the fake only.
  FakeEncoderFolder empty(false);
  empty.MakeFile("ffmpeg", "not a program");
  FakeEncoderFolder onPath;
  {
    ScopedEnv path("PATH", onPath.Folder());
    EncoderLocation loc = LocateEncoder(empty.Folder());
    // A non-executable ffmpeg in the program folder is passed over for the one on PATH, and the
    // search text names both places that were looked at.
    EXPECT_EQ(loc.Path, onPath.Path("ffmpeg"));
    EXPECT_NE(loc.SearchText.find(empty.Path("ffmpeg")), std::string::npos);
    EXPECT_NE(loc.SearchText.find("PATH"), std::string::npos);
  }
  {
    FakeEncoderFolder nowhere(false);
    ScopedEnv path("PATH", nowhere.Folder());
    // When neither place has one, the path is empty.
    EXPECT_EQ(LocateEncoder(empty.Folder()).Path, "");
  }
}

TEST(EncoderRunner, LogLivesInAPrivateFolderOfTheUser) {
  // Each window's batch has a log of its own.
  const std::string first = NewEncoderLogPath("window");
  const std::string second = NewEncoderLogPath("window");
  ASSERT_FALSE(first.empty());
  // Two requests of the same kind give two different names, each of the form window-…log.
  EXPECT_NE(first, second);
  const QFileInfo log(QString::fromStdString(first));
  EXPECT_TRUE(log.fileName().startsWith("window-") && log.fileName().endsWith(".log"));
  QFile::remove(QString::fromStdString(first));
  QFile::remove(QString::fromStdString(second));
  // Only the newest few of a kind stay.
  std::vector<std::string> made;
  // Five logs are made with a limit of 3. The oldest are removed as new ones come, so three
  // remain, the newest among them.
  for (int i = 0; i < 5; ++i) made.push_back(NewEncoderLogPath("prune-test", 3));
  int left = 0;
  for (const std::string& p : made) left += QFile::exists(QString::fromStdString(p));
  EXPECT_EQ(left, 3);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(made.back())));
  for (const std::string& p : made) QFile::remove(QString::fromStdString(p));
  // Never a fixed name right in the shared temporary folder.
  EXPECT_NE(log.absolutePath(), QDir(QDir::tempPath()).absolutePath());
  const QFileInfo folder(log.absolutePath());
  ASSERT_TRUE(folder.isDir());
  // The log folder must grant no group or other permission of any kind.
  EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFileDevice::Permissions());
  // EncoderLogPath places a given file name in that same folder.
  EXPECT_EQ(QFileInfo(QString::fromStdString(EncoderLogPath("cli-1.log"))).absolutePath(),
            log.absolutePath());
}

// Without a usable cache folder the logs go to one private folder of this
// user's in the temporary folder, the same for every run; a folder planted
// at that name, open to others, is passed over.
TEST(EncoderRunner, WithoutAUsableHomeLogsShareOnePrivateFolder) {
  QTemporaryDir tmp;
  ScopedEnv tmpdir("TMPDIR", tmp.path().toStdString());
  const std::string notAFolder = tmp.filePath("cache-is-a-file").toStdString();
  std::ofstream(notAFolder) << "x";
  // XDG_CACHE_HOME points at a regular file, so the cache folder cannot be used and the logs fall
  // back under TMPDIR.
  ScopedEnv cache("XDG_CACHE_HOME", notAFolder);
  const QString first = QFileInfo(QString::fromStdString(EncoderLogPath("a.log"))).absolutePath();
  const QString second = QFileInfo(QString::fromStdString(EncoderLogPath("b.log"))).absolutePath();
  EXPECT_EQ(first, second);
  // Both logs share the single folder created in TMPDIR.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
  EXPECT_EQ(QFileInfo(first).permissions() &
                (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFileDevice::Permissions());
  // Planted open to all: another folder of its own.
  ASSERT_EQ(::chmod(first.toLocal8Bit().constData(), 0777), 0);
  const QString third = QFileInfo(QString::fromStdString(EncoderLogPath("c.log"))).absolutePath();
  EXPECT_NE(third, first);
  EXPECT_TRUE(third.startsWith(tmp.path() + "/tarnick-log-"));
}

// Kept console logs do not pile up: the newest ten of programs that have
// ended stay, and a running program's log is never taken.
TEST(EncoderRunner, ConsoleLogsOfEndedRunsArePrunedToTheNewest) {
  QTemporaryDir cache;
  ScopedEnv home("XDG_CACHE_HOME", cache.path().toStdString());
  const QString folder = cache.path() + "/tarnick";
  ASSERT_TRUE(QDir().mkpath(folder));
  // make creates an empty file and then sets its modification time ageSeconds into the past, so
  // the test controls the order of ages.
  const auto make = [&](const QString& name, int ageSeconds) {
    QFile f(folder + "/" + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
    EXPECT_TRUE(f.open(QIODevice::Append));
    f.setFileTime(when, QFileDevice::FileModificationTime);
  };
  // Process ids past any pid_max: those programs are not running.
  for (int i = 0; i < 14; ++i) make(QString("cli-%1.log").arg(900000000 + i), 100 + i);
  make(QString("cli-%1-2.log").arg(900000000), 99);
  make(QString("cli-%1.log").arg(QCoreApplication::applicationPid()), 5000);  // running, oldest
  make("window-abcdef.log", 6000);
  PruneConsoleLogs(10);
  QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
  // Twelve are left: the ten newest ended logs, the running program's log even though it is the
  // oldest, and the window log, which does not follow the cli- naming.
  EXPECT_EQ(left.size(), 12) << left.join(' ').toStdString();
  EXPECT_TRUE(left.contains(QString("cli-%1.log").arg(QCoreApplication::applicationPid())));
  EXPECT_TRUE(left.contains("window-abcdef.log"));
  EXPECT_TRUE(left.contains(QString("cli-%1-2.log").arg(900000000)));  // the newest
  EXPECT_TRUE(left.contains(QString("cli-%1.log").arg(900000008)));
  EXPECT_FALSE(left.contains(QString("cli-%1.log").arg(900000009)));
  EXPECT_FALSE(left.contains(QString("cli-%1.log").arg(900000013)));
}

TEST(EncoderLocator, PathFolderThatIsNoUtf8IsSearchedByBytes) {
  testsupport::FakeEncoderFolder f(false);
  // The folder name carries the same non-UTF-8 bytes as the earlier test.
  const std::string bin = f.Folder() + "/bin\x82\xa0";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  ASSERT_TRUE(std::filesystem::copy_file(testsupport::FakeEncoderBinary(), bin + "/ffmpeg"));
  ::chmod((bin + "/ffmpeg").c_str(), 0755);
  // PATH starts with two empty entries and a missing folder before the real one. The search must
  // get past them and find the copied fake by its byte path.
  testsupport::ScopedEnv path("PATH", "::" + f.Path("none") + ":" + bin);
  EXPECT_EQ(LocateEncoder("").Path, bin + "/ffmpeg");
  // A program found nowhere on PATH gives an empty string.
  EXPECT_EQ(FindOnPath("no-such-program"), "");
}

}  // namespace
}  // namespace tarnick
