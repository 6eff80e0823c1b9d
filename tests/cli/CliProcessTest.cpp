// Runs the built tarnick-cli as a child process: with the real ffmpeg, on a
// pseudo-terminal, and with the fake encoder for Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CliTestHelpers.h"
#include "engine/CommandLine.h"
#include "engine/OutputMark.h"
#include "platform/FileOps.h"
#include "platform/WorkFile.h"
#include "support/RunUnprivileged.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;

const std::string Program = std::string(TARNICK_BIN_DIR) + "/tarnick-cli";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An output an earlier batch made of `source` at `path`: an index box whose
// comment is the sealed mark, as the program leaves it. Its bytes.
std::string EarlierOutput(const std::string& path, const std::string& source) {
  const std::string comment = "comment=" + OutputMarkText(SourceFingerprintOf(source));
  const std::size_t size = 8 + comment.size();
  std::string box{'\0', '\0', static_cast<char>(size >> 8), static_cast<char>(size & 0xFF)};
  box += "moov" + comment;
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << box;
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_TRUE(fd >= 0 && SealOutputMark(fd));
  if (fd >= 0) ::close(fd);
  return ReadFile(path);
}

bool RunQuiet(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

// argv and an environment of PATH plus `extra`.
struct Child {
  std::vector<std::string> Args;
  std::vector<std::string> Env;

  std::vector<char*> Argv() {
    std::vector<char*> v;
    for (auto& a : Args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
  }
  std::vector<char*> Envp() {
    std::vector<char*> v;
    for (auto& e : Env) v.push_back(e.data());
    v.push_back(nullptr);
    return v;
  }
};

Child MakeChild(std::vector<std::string> args, std::vector<std::string> env,
                const std::string& path) {
  Child c;
  c.Args.push_back(Program);
  c.Args.insert(c.Args.end(), args.begin(), args.end());
  c.Env = std::move(env);
  c.Env.push_back("PATH=" + path);
  c.Env.push_back("HOME=/tmp");
  return c;
}

pid_t Spawn(Child& c, const std::string& outFile, const std::string& errFile) {
  auto argv = c.Argv();
  auto envp = c.Envp();
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// The exit code, or -1 when the child did not end in time.
int WaitExit(pid_t pid, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

template <class Pred>
bool WaitFor(Pred pred, int seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// The work file a run writes in `folder`; empty while there is none.
std::string WorkFileIn(const std::string& folder) {
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(folder, e))
    if (IsWorkFileName(entry.path().filename().string())) return entry.path().string();
  return "";
}

// The work file in `folder` once the encoder has written into it (and so
// has logged its run: the program makes the file before the encoder
// starts); empty before.
std::string WrittenWorkFileIn(const std::string& folder) {
  const std::string work = WorkFileIn(folder);
  std::error_code e;
  return !work.empty() && fs::file_size(work, e) > 0 && !e ? work : "";
}

class CliProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings of their own: the window's tests may leave a Tarnick.ini in
    // the program folder.
    settings_ = dir_.Write("Tarnick.ini", "");
    profile_ = dir_.Write("profile.txt", test::TestPresets);
    out_ = dir_.Path("out");
  }

  std::vector<std::string> Common() const {
    return {"--settings", settings_, "--profile", profile_, "--output", out_};
  }

  // A clip with picture and sound, made by the real ffmpeg.
  std::string MakeClip(const std::string& name, int seconds, const std::string& size) {
    const std::string path = dir_.Path(name);
    const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=duration=" +
                            std::to_string(seconds) + ":size=" + size +
                            ":rate=25 -f lavfi -i sine=duration=" + std::to_string(seconds) +
                            " -shortest -c:v mpeg4 -c:a pcm_s16le '" + path + "' </dev/null";
    EXPECT_TRUE(RunQuiet(cmd));
    return path;
  }

  test::CliRun Run(std::vector<std::string> args, std::vector<std::string> env = {},
                   const std::string& path = SystemPath()) {
    Child c = MakeChild(std::move(args), std::move(env), path);
    pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
    test::CliRun r;
    r.Code = WaitExit(pid, 240);
    r.Out = ReadFile(dir_.Path("stdout.txt"));
    r.Err = ReadFile(dir_.Path("stderr.txt"));
    return r;
  }

  static std::string SystemPath() {
    const char* p = std::getenv("PATH");
    return p ? p : "/usr/bin:/bin";
  }

  std::string Probe(const std::string& file, const std::string& entries) {
    const std::string result = dir_.Path("probe.txt");
    RunQuiet("ffprobe -v error -show_entries " + entries + " -of default=nw=1 '" + file + "' > '" +
             result + "' 2>/dev/null");
    return ReadFile(result);
  }

  test::ScratchDir dir_;
  std::string settings_, profile_, out_;
};

TEST_F(CliProcess, RealEncoderConvertsWithOneLinePerPassOnAPipe) {
  const std::string clip = MakeClip("clip.avi", 3, "320x240");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--preset", "2", "--two-pass", "--thumbnail", "1", clip});
  test::CliRun r = Run(args);
  ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  std::vector<std::string> lines = test::Lines(r.Out);
  ASSERT_EQ(lines.size(), 3u) << r.Out;
  EXPECT_EQ(lines[0].rfind("[1/1] clip.avi -> clip.mp4  pass 1/2  done in 0:0", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("[1/1] clip.avi -> clip.mp4  pass 2/2  done in 0:0", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2], "1 converted, 0 failed, 0 skipped");
  EXPECT_EQ(r.Out.find('\r'), std::string::npos);  // no in-place drawing on a pipe

  const std::string mp4 = out_ + "/clip.mp4";
  const std::string video = Probe(mp4, "stream=codec_name,width,height");
  EXPECT_NE(video.find("codec_name=h264"), std::string::npos) << video;
  EXPECT_NE(video.find("width=480\nheight=272"), std::string::npos) << video;
  EXPECT_NE(video.find("codec_name=aac"), std::string::npos) << video;
  // The side thumbnail is there when the program has ended.
  EXPECT_NE(Probe(out_ + "/clip.jpg", "stream=width,height").find("width=160\nheight=120"),
            std::string::npos);
}

TEST_F(CliProcess, TerminalLineShowsPercentAndEndsWithDone) {
  const std::string clip = MakeClip("long.avi", 20, "640x480");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", "--size", "640x480", clip});
  Child c = MakeChild(args, {"TERM=xterm"}, SystemPath());
  auto argv = c.Argv();
  auto envp = c.Envp();
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::string screen;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      screen.append(buf, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the child has closed the terminal
    }
  }
  close(master);
  EXPECT_EQ(WaitExit(pid, 60), 0) << screen;
  const std::string in = "\r\x1b[K[1/1] long.avi -> long.mp4  pass 1/1  ";
  EXPECT_NE(screen.find(in + "0%"), std::string::npos) << screen;
  EXPECT_NE(screen.find(in + "done in "), std::string::npos) << screen;
  EXPECT_NE(screen.find("1 converted, 0 failed, 0 skipped"), std::string::npos) << screen;
  std::cout << "terminal output: " << screen.size() << " bytes, "
            << std::count(screen.begin(), screen.end(), '%') << " percent figures\n";
}

// A file ffprobe cannot read fails before any run, with ffprobe's words;
// the batch goes on.
TEST_F(CliProcess, UnreadableFileFailsWithTheProbesWordsAndNoRun) {
  const std::string good = MakeClip("good.avi", 2, "320x240");
  const std::string bad = dir_.Write("bad.avi", "this is no video at all\n");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", bad, good});
  test::CliRun r = Run(args);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_NE(
      r.Out.find("[1/2] bad.avi -> bad.mp4  pass 1/1  not converted: ffprobe could not read it: "),
      std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("1 converted, 1 failed, 0 skipped\n"), std::string::npos) << r.Out;
  // The failures go to standard error with the path.
  EXPECT_NE(r.Err.find("  " + bad + ": not converted: ffprobe could not read it: " + bad +
                       ": Invalid data found when processing input\n"),
            std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find("encoder log:"), std::string::npos) << r.Err;  // nothing ran
  EXPECT_FALSE(fs::exists(out_ + "/bad.mp4"));
  EXPECT_TRUE(fs::exists(out_ + "/good.mp4"));
}

// A run that fails keeps its log: the line that ran, as it would be typed,
// then the encoder's messages, whose last line is the reason.
TEST_F(CliProcess, FailingRunGivesExitOneWithTheEncodersLineAndTheLog) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string good = dir_.Write("good.avi", "x"), bad = dir_.Write("bad.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", bad, good});
  test::CliRun r = Run(args, {"FAKE_FFMPEG_FAIL_NAME=bad.avi"}, fakePath);
  EXPECT_EQ(r.Code, 1) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("[1/2] bad.avi -> bad.mp4  pass 1/1  failed after"), std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("1 converted, 1 failed, 0 skipped\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("  " + bad + ": fake encoder: failing as asked\n"), std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Out.find("failing as asked"), std::string::npos) << r.Out;
  const std::string marker = "encoder log: ";
  auto at = r.Err.find(marker);
  ASSERT_NE(at, std::string::npos) << r.Err;
  const std::string log = test::Lines(r.Err.substr(at + marker.size()))[0];
  const std::string logText = ReadFile(log);
  EXPECT_NE(logText.find("ffmpeg -i " + bad + " "), std::string::npos) << logText;
  EXPECT_NE(logText.find(" -b:v 372k "), std::string::npos) << logText;
  EXPECT_EQ(logText.rfind("$ /", 0), 0u) << logText;
  fs::remove(log);
  EXPECT_TRUE(fs::exists(out_ + "/good.mp4"));
}

// What holds no moving picture (a song, a cover picture) is listed and
// skipped, and a folder of videos beside them still exits 0.
TEST_F(CliProcess, FilesWithoutVideoAreSkippedAndFailNothing) {
  fs::create_directories(dir_.Path("in"));
  const std::string video = MakeClip("in/clip.avi", 2, "320x240");
  const std::string song = dir_.Path("in/song.m4a"), cover = dir_.Path("in/cover.jpg");
  ASSERT_TRUE(RunQuiet("ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=duration=1 '" +
                       song + "' </dev/null"));
  ASSERT_TRUE(
      RunQuiet("ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=red:s=320x240 "
               "-frames:v 1 '" +
               cover + "' </dev/null"));
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--json", dir_.Path("in")});
  test::CliRun r = Run(args);
  EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("1 converted, 0 failed, 2 skipped\n"), std::string::npos) << r.Err;
  for (const char* name : {"cover.jpg -> cover.mp4", "song.m4a -> song.mp4"})
    EXPECT_NE(r.Err.find(std::string(name) + "  pass 1/1  skipped: no video"), std::string::npos)
        << r.Err;
  EXPECT_NE(r.Out.find("\"event\":\"file-skipped\""), std::string::npos) << r.Out;
  EXPECT_TRUE(fs::exists(out_ + "/clip.mp4"));
  for (const char* none : {"/song.mp4", "/song.jpg", "/cover.mp4", "/cover (2).jpg"})
    EXPECT_FALSE(fs::exists(out_ + none)) << none;
}

TEST_F(CliProcess, CtrlCEndsTheEncoderAndRemovesThePartialOutput) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  ASSERT_TRUE(fs::exists(std::string(TARNICK_TEST_BIN_DIR) + "/ffmpeg"));
  const std::string a = dir_.Write("a.avi", "x"), b = dir_.Write("b.avi", "x");
  for (bool ignoresTerm : {false, true}) {
    SCOPED_TRACE(ignoresTerm ? "encoder ignores SIGTERM" : "plain");
    const std::string log = dir_.Path(ignoresTerm ? "fake2.log" : "fake1.log");
    std::vector<std::string> env = {"FAKE_FFMPEG_HANG=1", "FAKE_FFMPEG_LOG=" + log};
    if (ignoresTerm) env.push_back("FAKE_FFMPEG_IGNORE_TERM=1");
    std::vector<std::string> args = Common();
    args.insert(args.end(), {"--no-thumbnail", a, b});
    Child c = MakeChild(args, env, fakePath);
    pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
    std::string partial;
    ASSERT_TRUE(WaitFor([&] { return !(partial = WrittenWorkFileIn(out_)).empty(); }, 30));

    // The conversion's process id, from the fake's record of its run.
    pid_t encoder = 0;
    std::istringstream records(ReadFile(log));
    for (std::string line, run; std::getline(records, line);) {
      if (line.rfind("RUN ", 0) == 0) run = line.substr(4);
      if (line == "HELD " + partial) encoder = static_cast<pid_t>(std::stol(run));
    }
    ASSERT_GT(encoder, 0);
    ASSERT_EQ(kill(encoder, 0), 0);
    const std::string runs = ReadFile(log);
    EXPECT_NE(runs.find("ARG -progress\n"), std::string::npos);
    // The console shows no preview, so none is made.
    EXPECT_EQ(runs.find("ARG 80x60\n"), std::string::npos);

    kill(pid, SIGINT);
    EXPECT_EQ(WaitExit(pid, 30), 130);
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
    EXPECT_FALSE(fs::exists(out_ + "/b.mp4"));
    EXPECT_EQ(kill(encoder, 0), -1);
    EXPECT_EQ(errno, ESRCH);  // gone and reaped, not a zombie of ours
    const std::string out = ReadFile(dir_.Path("stdout.txt"));
    EXPECT_NE(out.find("pass 1/1  cancelled"), std::string::npos) << out;
    EXPECT_NE(out.find("0 converted, 0 failed, 0 skipped, 2 cancelled"), std::string::npos) << out;
  }
}

// The folder of the report: a.avi and a.mp4 given with "--output ." from
// inside it. The source a.mp4 keeps its bytes; a.avi becomes "a (2).mp4".
TEST_F(CliProcess, SourceInTheOutputFolderIsNeverWrittenOver) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string folder = dir_.Path("here");
  dir_.Write("here/a.avi", "video");
  dir_.Write("here/a.mp4", "original bytes");
  const std::string cwd = fs::current_path().string();
  fs::current_path(folder);
  test::CliRun r = Run({"--settings", settings_, "--profile", profile_, "--no-thumbnail",
                        "--output", ".", "a.avi", "./a.mp4"},
                       {}, fakePath);
  fs::current_path(cwd);
  EXPECT_EQ(r.Code, ExitFailed) << r.Out << r.Err;
  EXPECT_EQ(ReadFile(folder + "/a.mp4"), "original bytes");
  EXPECT_TRUE(fs::exists(folder + "/a (2).mp4"));
  EXPECT_NE(r.Out.find("1 converted, 1 failed"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("the output would replace the source"), std::string::npos) << r.Out;
}

// A pipe in the list is refused at once (never opened, nothing waits on it)
// and the other file converts; the user's photo keeps its bytes, and the
// video and its thumbnail take the next number.
TEST_F(CliProcess, PipeIsRefusedAndAPhotoBesideTheOutputIsKept) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string video = dir_.Write("out/holiday.avi", "video");
  const std::string photo = dir_.Write("out/holiday.jpg", "a photo of 1200x900");
  const std::string fifo = dir_.Path("pipe.avi");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  test::CliRun r =
      Run({"--settings", settings_, "--profile", profile_, "--output", out_, video, fifo}, {},
          fakePath);
  ASSERT_NE(r.Code, -1) << "hung";
  EXPECT_EQ(r.Code, ExitFailed) << r.Out << r.Err;
  EXPECT_EQ(ReadFile(photo), "a photo of 1200x900");
  EXPECT_NE(r.Out.find("1 converted, 1 failed"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("not a regular file"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("holiday.avi -> holiday (2).mp4"), std::string::npos) << r.Out;
  EXPECT_TRUE(fs::exists(out_ + "/holiday (2).jpg"));
  EXPECT_FALSE(fs::exists(out_ + "/holiday.mp4"));
}

// Relative names that ffmpeg would take for protocols, and names that are
// no UTF-8 (0x82 0xA0 is "あ" in code page 932), in a folder of such a name:
// each reaches the encoder whole, as an absolute path, and converts, with
// the fake encoder (which logs what it got) and with the real one.
TEST_F(CliProcess, EveryNameReachesTheEncoderWhole) {
  const std::string clip = MakeClip("clip.avi", 1, "160x120");
  const std::string folder = dir_.Path("src\x82\xa0");
  const std::vector<std::string> names{"pipe:1.avi", "rec-10:30.avi", "clip\x82\xa0.avi"};
  fs::create_directories(folder);
  for (const auto& n : names) fs::copy_file(clip, folder + "/" + n);
  const std::string log = dir_.Path("runs.log");
  for (bool fake : {true, false}) {
    SCOPED_TRACE(fake ? "fake encoder" : "real encoder");
    const std::string path =
        fake ? std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath() : SystemPath();
    const std::string out = std::string(fake ? "fake" : "real") + "\x82\xa0/new";
    std::vector<std::string> args{"--settings",  settings_, "--profile", profile_,
                                  "--thumbnail", "0",       "--output",  out};
    args.insert(args.end(), names.begin(), names.end());
    const std::string cwd = fs::current_path().string();
    fs::current_path(folder);
    test::CliRun r = Run(args, {"FAKE_FFMPEG_LOG=" + log}, path);
    args.insert(args.begin(), "--dry-run");
    test::CliRun dry = Run(args, {}, path);
    args[0] = "--dry-run=described";
    test::CliRun described = Run(args, {}, path);
    fs::current_path(cwd);

    EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
    EXPECT_NE(r.Out.find("3 converted, 0 failed"), std::string::npos) << r.Out;
    EXPECT_EQ(dry.Code, ExitConverted) << dry.Err;
    EXPECT_EQ(described.Code, ExitConverted) << described.Err;
    const std::string runs = ReadFile(log);
    for (const auto& n : names) {
      SCOPED_TRACE(n);
      const std::string stem = folder + "/" + out + "/" + n.substr(0, n.size() - 4);
      if (fake) {
        EXPECT_NE(runs.find("ARG " + folder + "/" + n + "\n"), std::string::npos) << runs;
        // The runs write work files there, which take the names at the end.
        EXPECT_NE(runs.find("HELD " + folder + "/" + out + "/.tarnick-"), std::string::npos)
            << runs;
        EXPECT_TRUE(fs::exists(stem + ".mp4"));
        EXPECT_TRUE(fs::exists(stem + ".jpg"));
      } else {
        EXPECT_NE(Probe(stem + ".mp4", "stream=codec_name").find("codec_name=aac"),
                  std::string::npos);
        EXPECT_NE(Probe(stem + ".jpg", "stream=width,height").find("width=160\nheight=120"),
                  std::string::npos);
      }
      // What runs is shown as a shell reads back the same bytes (bytes
      // that are no UTF-8 escaped); the described line keeps the name as
      // given, escaped the same way.
      EXPECT_NE(dry.Out.find(" -i " + ShellQuoted({folder + "/" + n}) + " "), std::string::npos)
          << dry.Out;
      EXPECT_NE(described.Out.find(" -i \"" + PrintableText(n) + "\" "), std::string::npos)
          << described.Out;
    }
  }
}

// A folder whose file system gives no locks: one attempt at a work file,
// the cause named, and nothing left behind.
TEST_F(CliProcess, AFolderWithoutLocksIsNamedAndLeftClean) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a preloaded library must come after the sanitizer's runtime";
#endif
  const std::string video = dir_.Write("clip.avi", "video");
  auto args = Common();
  args.insert(args.end(), {"--no-thumbnail", video});
  const std::string preload = std::string(TARNICK_TEST_BIN_DIR) + "/libno_locks.so";
  ASSERT_TRUE(fs::exists(preload));
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  test::CliRun r = Run(args, {"LD_PRELOAD=" + preload}, fakePath);
  EXPECT_EQ(r.Code, ExitFailed) << r.Out << r.Err;
  EXPECT_NE(r.Err.find("cannot be locked"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(out_ + "/clip.mp4"));
  EXPECT_EQ(WorkFileIn(out_), "");
}

TEST_F(CliProcess, OutputWithoutItsIndexIsAFailure) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string video = dir_.Write("clip.avi", "video");
  auto args = Common();
  args.insert(args.end(), {"--no-thumbnail", video});
  test::CliRun cut = Run(args, {"FAKE_FFMPEG_NO_MOOV=1"}, fakePath);
  EXPECT_EQ(cut.Code, ExitFailed) << cut.Out;
  EXPECT_NE(cut.Err.find("no complete MP4"), std::string::npos) << cut.Err;
  // It leaves no file that looks converted, nor its work file.
  EXPECT_FALSE(fs::exists(out_ + "/clip.mp4"));
  EXPECT_EQ(WorkFileIn(out_), "");
  // The encoder's words decide nothing: a name or a tag can hold them.
  test::CliRun said =
      Run(args, {"FAKE_FFMPEG_STDERR=Error writing trailer of x.mp4: No space left on device"},
          fakePath);
  EXPECT_EQ(said.Code, ExitConverted) << said.Out << said.Err;
  EXPECT_TRUE(fs::exists(out_ + "/clip.mp4"));
  test::CliRun good = Run(args, {}, fakePath);
  EXPECT_EQ(good.Code, ExitConverted) << good.Out << good.Err;
  EXPECT_TRUE(fs::exists(out_ + "/clip.mp4"));
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

TEST_F(CliProcess, MissingEncoderEndsTheBatchWithItsMessage) {
  const std::string a = dir_.Write("a.avi", "x"), b = dir_.Write("b.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a, b});
  test::CliRun r = Run(args, {}, dir_.Path("no-programs-here"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Out.find("0 converted, 2 failed, 0 skipped\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Err.find("\n  " + a + ": the encoder could not be started\n"), std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find("encoder log:"), std::string::npos);  // it would hold nothing
  // The command line speaks English; the window's Japanese stays in the window.
  EXPECT_NE(
      r.Err.find("tarnick-cli: the encoder (ffmpeg) could not be started; the batch is stopped"),
      std::string::npos)
      << r.Err;
  EXPECT_EQ(r.Err.find("エンコーダ"), std::string::npos) << r.Err;
}

}  // namespace
// A source named like an option of ffprobe ("-report" would make it write a
// log into the current folder) reaches the real probe and encoder only as
// a path.
TEST_F(CliProcess, SourceNamedLikeAProbeOptionIsOnlyAPath) {
  const std::string folder = dir_.Path("here");
  fs::create_directories(folder);
  const std::string clip = folder + "/-report";
  fs::rename(MakeClip("clip.avi", 2, "160x120"), clip);
  const std::string bytes = ReadFile(clip);
  const std::string cwd = fs::current_path().string();
  fs::current_path(folder);
  test::CliRun r = Run({"--settings", settings_, "--profile", profile_, "--no-thumbnail",
                        "--output", out_, "--", "-report"});
  fs::current_path(cwd);
  EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_EQ(entry.path().filename(), "-report") << "left by a run: " << entry.path();
  EXPECT_EQ(ReadFile(clip), bytes);
  EXPECT_TRUE(fs::exists(out_ + "/-report.mp4"));
}

// A probe that does not answer holds nothing up: Ctrl-C ends it at once,
// and no encoder run was started.
TEST_F(CliProcess, HangingProbeIsEndedByCtrlC) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string a = dir_.Write("a.avi", "x"), b = dir_.Write("b.avi", "x");
  const std::string probeLog = dir_.Path("probe-runs.log"), runs = dir_.Path("fake-runs.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a, b});
  Child c = MakeChild(
      args, {"FAKE_FFPROBE_HANG=1", "FAKE_FFPROBE_LOG=" + probeLog, "FAKE_FFMPEG_LOG=" + runs},
      fakePath);
  pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  ASSERT_TRUE(WaitFor([&] { return ReadFile(probeLog).find("END\n") != std::string::npos; }, 20));
  const pid_t probe = static_cast<pid_t>(std::stol(ReadFile(probeLog).substr(4)));
  ::kill(pid, SIGINT);
  EXPECT_EQ(WaitExit(pid, 10), 130);
  EXPECT_TRUE(WaitFor([&] { return ::kill(probe, 0) != 0; }, 5)) << "the probe is still running";
  EXPECT_EQ(ReadFile(runs).find("ARG -i"), std::string::npos) << "an encoder run was started";
  EXPECT_TRUE(fs::is_empty(out_));
}

// 100 MB of messages from each run: the kept log holds its head and last
// megabyte, the program reads only the tail, and the batch goes on.
TEST_F(CliProcess, FloodOfEncoderMessagesKeepsABoundedLog) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string a = dir_.Write("a.avi", "x"), b = dir_.Write("b.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a, b});
  Child c = MakeChild(args, {"FAKE_FFMPEG_STDERR_MB=100", "FAKE_FFMPEG_FAIL_NAME=b.avi"}, fakePath);
  pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ExitFailed);
  const std::string out = ReadFile(dir_.Path("stdout.txt"));
  const std::string err = ReadFile(dir_.Path("stderr.txt"));
  EXPECT_NE(out.find("1 converted, 1 failed, 0 skipped\n"), std::string::npos) << out;
  // The reason is the last line of the run's own messages, read from the tail.
  EXPECT_NE(err.find("  " + b + ": fake encoder: failing as asked\n"), std::string::npos) << err;
  EXPECT_TRUE(fs::exists(out_ + "/a.mp4"));
#ifndef __SANITIZE_ADDRESS__
  // Far below the 200 MB that went through (kilobytes); the sanitizer's
  // quarantine of freed memory would blur this.
  EXPECT_LT(usage.ru_maxrss, 64 * 1024);
#endif

  const std::string marker = "encoder log: ";
  auto at = err.find(marker);
  ASSERT_NE(at, std::string::npos) << err;
  const std::string log = test::Lines(err.substr(at + marker.size()))[0];
  const std::string text = ReadFile(log);
  fs::remove(log);
  // Each run: its command line, 64 kB of head, a note, the last 1 MB.
  EXPECT_GT(text.size(), 2u << 20);
  EXPECT_LT(text.size(), 2 * ((1u << 20) + (64u << 10)) + (8u << 10));
  EXPECT_EQ(text.rfind("$ /", 0), 0u);
  EXPECT_NE(text.find("fake encoder: converting to " + out_ + "/.tarnick-"), std::string::npos);
  const std::string note = " bytes of messages left out ...]\n";
  const auto first = text.find(note);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find(note, first + 1), std::string::npos);
  const std::string end = "fake encoder: failing as asked\nConversion failed!\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

// Files a fault row starts with: each must keep its bytes whatever happens.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file() && !e.is_symlink())
      files[e.path().string()] = ReadFile(e.path().string());
  return files;
}

// Process ids of every run of the fake, from its log.
std::vector<pid_t> FakeRuns(const std::string& log) {
  std::vector<pid_t> pids;
  std::istringstream records(ReadFile(log));
  for (std::string line; std::getline(records, line);)
    if (line.rfind("RUN ", 0) == 0) pids.push_back(static_cast<pid_t>(std::stol(line.substr(4))));
  return pids;
}

bool StillRunning(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidText, name, state;
  if (!(stat >> pidText >> name >> state)) return false;
  return state != "Z";
}

// A small file system of its own for a row; empty when this machine lets
// no test mount one.
class ScopedTmpfs {
 public:
  ScopedTmpfs(const std::string& at, const std::string& options) : at_(at) {
    fs::create_directories(at);
    mounted_ = RunQuiet("mount -t tmpfs -o " + options + " tmpfs '" + at + "' 2>/dev/null");
  }
  ~ScopedTmpfs() {
    if (mounted_) RunQuiet("umount '" + at_ + "'");
  }
  bool Mounted() const { return mounted_; }
  bool Remount(const std::string& options) {
    return RunQuiet("mount -o remount," + options + " '" + at_ + "' 2>/dev/null");
  }

 private:
  std::string at_;
  bool mounted_ = false;
};

// Faults of the encoder, the output folder, the names and the settings,
// each through the real program and the fake encoder: the batch goes on or
// ends with a clear message, nothing the row started with is changed, and
// no encoder is left running.
TEST_F(CliProcess, FaultTable) {
  const std::string bin = TARNICK_TEST_BIN_DIR;
  const std::string fakePath = bin + ":" + SystemPath();
  struct Row {
    const char* Name;
    std::vector<std::string> Env;
    // Makes the row's files in `folder`, gives the arguments after the
    // common ones; empty when the row cannot be set up here.
    std::function<std::optional<std::vector<std::string>>(const std::string& folder)> Setup;
    int Signal;  // sent once the first work file exists; 0 for none
    int Exit;
    std::vector<std::string> Said;  // in what the program wrote
    // Outputs, below the row's folder, that no failed or cancelled run may
    // leave behind.
    std::vector<std::string> Gone = {};
  };
  std::unique_ptr<ScopedTmpfs> mount;
  const std::vector<std::string> names = {"a b.avi",
                                          "it's \"q\".avi",
                                          "$(touch pwned).avi",
                                          "x;touch pwned.avi",
                                          "-lead.avi",
                                          "new\nline.avi",
                                          "-y",
                                          "-i"};
  const Row rows[] = {
      {"encoder exits 1",
       {"FAKE_FFMPEG_FAIL=1"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         dir_.Write(f + "/out/a.mp4", "earlier output");
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x"),
                                         dir_.Write(f + "/b.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 2 failed, 0 skipped", "fake encoder: failing as asked"}},
      {"encoder crashes",
       {"FAKE_FFMPEG_CRASH=1"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 1 failed", "the encoder crashed"},
       {"out/a.mp4"}},
      {"encoder writes nothing",
       {"FAKE_FFMPEG_NO_OUTPUT=1"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 1 failed", "a.avi: the encoder wrote no output"}},
      {"encoder hangs, SIGTERM to the program",
       {"FAKE_FFMPEG_HANG=1"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       SIGTERM,
       128 + SIGTERM,
       {"pass 1/1  cancelled", "0 converted, 0 failed, 0 skipped, 1 cancelled"},
       {"out/a.mp4"}},
      {"encoder ignores SIGTERM, Ctrl-C",
       {"FAKE_FFMPEG_HANG=1", "FAKE_FFMPEG_IGNORE_TERM=1"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       SIGINT,
       128 + SIGINT,
       {"pass 1/1  cancelled", "0 converted, 0 failed, 0 skipped, 1 cancelled"},
       {"out/a.mp4"}},
      {"output folder below a file",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         dir_.Write(f + "/file", "a file");
         return std::vector<std::string>{"--output", f + "/file/out",
                                         dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 1 failed, 0 skipped", "out could not be created: Not a directory"}},
      {"output folder read-only",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         mount = std::make_unique<ScopedTmpfs>(f + "/out", "size=1m");
         if (!mount->Mounted()) return std::nullopt;
         dir_.Write(f + "/out/earlier.mp4", "earlier output");
         if (!mount->Remount("ro")) return std::nullopt;
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 1 failed", "Read-only file system"}},
      {"output folder full",
       {"FAKE_FFMPEG_BYTES=300000"},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         mount = std::make_unique<ScopedTmpfs>(f + "/out", "size=64k");
         if (!mount->Mounted()) return std::nullopt;
         dir_.Write(f + "/out/earlier.mp4", "earlier output");
         return std::vector<std::string>{"--output", f + "/out", dir_.Write(f + "/a.avi", "x"),
                                         dir_.Write(f + "/b.avi", "x")};
       },
       0,
       ExitFailed,
       {"0 converted, 2 failed", "No space left on device"},
       {"out/a.mp4", "out/b.mp4"}},
      {"names the shell or ffmpeg would take apart",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         std::vector<std::string> args{"--output", f + "/out", "--"};
         for (const auto& n : names) args.push_back(dir_.Write(f + "/" + n, "x"));
         return args;
       },
       0,
       ExitConverted,
       {"8 converted, 0 failed, 0 skipped"}},
      {"settings file read-only",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         const std::string ini = dir_.Write(f + "/ro.ini", "[Setting]\r\nC2_00=2\r\n");
         fs::permissions(ini,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return std::vector<std::string>{"--settings", ini, "--output", f + "/out",
                                         dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitConverted,
       {"1 converted, 0 failed"}},
      {"settings file a link",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         const std::string ini = dir_.Write(f + "/real.ini", "[Setting]\r\nC2_00=2\r\n");
         fs::create_symlink(ini, f + "/link.ini");
         return std::vector<std::string>{"--settings", f + "/link.ini", "--output", f + "/out",
                                         dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitConverted,
       {"1 converted, 0 failed"}},
      {"settings file a folder",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         fs::create_directories(f + "/folder.ini");
         return std::vector<std::string>{"--settings", f + "/folder.ini", "--output", f + "/out",
                                         dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitConverted,
       {"1 converted, 0 failed"}},
      {"profile.txt binary",
       {},
       [&](const std::string& f) -> std::optional<std::vector<std::string>> {
         std::string bytes;
         for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 7919) % 256);
         return std::vector<std::string>{"--profile", dir_.Write(f + "/binary.txt", bytes),
                                         "--output", f + "/out", dir_.Write(f + "/a.avi", "x")};
       },
       0,
       ExitConverted,
       {"binary.txt", "is not an integer; its later columns are not used", "1 converted"}},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string folder = dir_.Path("row" + std::to_string(++n));
    fs::create_directories(folder);
    mount.reset();
    std::optional<std::vector<std::string>> rowArgs = row.Setup(folder);
    if (!rowArgs) {
      std::cout << "row not run, no file system can be mounted here: " << row.Name << "\n";
      continue;
    }
    const auto before = Snapshot(folder);
    const std::string log = dir_.Path("fake-row" + std::to_string(n) + ".log");
    std::vector<std::string> env = row.Env;
    env.push_back("FAKE_FFMPEG_LOG=" + log);
    std::vector<std::string> args = {"--settings", settings_, "--profile", profile_,
                                     "--no-thumbnail"};
    args.insert(args.end(), rowArgs->begin(), rowArgs->end());
    const std::string cwd = fs::current_path().string();
    fs::current_path(folder);  // where a name run by a shell would leave its file
    Child c = MakeChild(args, env, fakePath);
    pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
    if (row.Signal != 0) {
      EXPECT_TRUE(WaitFor([&] { return !WorkFileIn(folder + "/out").empty(); }, 30));
      kill(pid, row.Signal);
    }
    const int code = WaitExit(pid, 60);
    fs::current_path(cwd);
    const std::string said = ReadFile(dir_.Path("stdout.txt")) + ReadFile(dir_.Path("stderr.txt"));
    if (auto at = said.find("encoder log: "); at != std::string::npos)
      fs::remove(test::Lines(said.substr(at + 13))[0]);
    EXPECT_EQ(code, row.Exit) << said;
    for (const auto& text : row.Said)
      EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    for (const auto& [path, bytes] : before) EXPECT_EQ(ReadFile(path), bytes) << path;
    for (const auto& gone : row.Gone) EXPECT_FALSE(fs::exists(folder + "/" + gone)) << gone;
    EXPECT_EQ(WorkFileIn(folder + "/out"), "");
    for (pid_t run : FakeRuns(log))
      EXPECT_TRUE(WaitFor([&] { return !StillRunning(run); }, 10)) << run;
    // What a shell would have made of the names.
    EXPECT_FALSE(fs::exists(folder + "/pwned") || fs::exists(folder + "/pwned.avi"));
    if (row.Exit == ExitConverted && std::string(row.Name).rfind("names", 0) == 0) {
      // Each name reached the encoder whole, as the path after -i.
      const std::string runs = ReadFile(log);
      for (const auto& name : names) {
        EXPECT_NE(runs.find("ARG -i\nARG " + folder + "/" + name + "\n"), std::string::npos)
            << name;
        const std::string stem = name.size() > 4 && name.substr(name.size() - 4) == ".avi"
                                     ? name.substr(0, name.size() - 4)
                                     : name;
        EXPECT_TRUE(fs::exists(folder + "/out/" + stem + ".mp4")) << stem;
      }
    }
    if (std::string(row.Name) == "settings file a link") {
      EXPECT_TRUE(fs::is_symlink(folder + "/link.ini"));
    }
  }
}

// A source name that is no UTF-8 reaches the encoder byte for byte.
TEST_F(CliProcess, NonUtf8SourceNameReachesTheEncoderByteExact) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string name =
      "caf\xE9 \x83\x65\x83\x58\x83\x67.avi";  // Latin-1 and code page 932 bytes
  const std::string source = dir_.Write(name, "x");
  const std::string log = dir_.Path("fake-bytes.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", source});
  test::CliRun r = Run(args, {"FAKE_FFMPEG_LOG=" + log}, fakePath);
  EXPECT_EQ(ReadFile(source), "x");
  EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
  EXPECT_NE(ReadFile(log).find("ARG -i\nARG " + source + "\n"), std::string::npos) << ReadFile(log);
  EXPECT_TRUE(fs::exists(out_ + "/" + name.substr(0, name.size() - 4) + ".mp4"));
}

// A profile.txt of 100 MB is refused by its size, not read whole.
TEST_F(CliProcess, HugeProfileIsRefusedWithoutReadingItWhole) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string big = dir_.Path("big-profile.txt");
  {
    std::ofstream out(big, std::ios::binary);
    const std::string line = std::string(test::TestPresets).substr(0, 60) + "\n";
    for (std::size_t written = 0; written < (100u << 20); written += line.size()) out << line;
  }
  const std::string a = dir_.Write("a.avi", "x");
  Child c =
      MakeChild({"--settings", settings_, "--profile", big, "--output", out_, "--no-thumbnail", a},
                {}, fakePath);
  pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  int status = 0;
  struct rusage usage {};
  ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
  const std::string said = ReadFile(dir_.Path("stdout.txt")) + ReadFile(dir_.Path("stderr.txt"));
  ASSERT_TRUE(WIFEXITED(status)) << said;
#ifndef __SANITIZE_ADDRESS__
  // Refused by its size: far less memory than the file holds.
  EXPECT_LT(usage.ru_maxrss, 64 * 1024);
#endif
  EXPECT_EQ(WEXITSTATUS(status), ExitUsage) << said;
  EXPECT_NE(said.find("big-profile.txt"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
}

TEST_F(CliProcess, KilledOutrightLeavesNoEncoderRunning) {
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  const std::string a = dir_.Write("a.avi", "x");
  const std::string log = dir_.Path("fake-kill.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a});
  Child c = MakeChild(args, {"FAKE_FFMPEG_HANG=1", "FAKE_FFMPEG_LOG=" + log}, fakePath);
  pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  std::string partial;
  ASSERT_TRUE(WaitFor([&] { return !(partial = WrittenWorkFileIn(out_)).empty(); }, 30));
  pid_t encoder = 0;
  std::istringstream records(ReadFile(log));
  for (std::string line, run; std::getline(records, line);) {
    if (line.rfind("RUN ", 0) == 0) run = line.substr(4);
    if (line == "HELD " + partial) encoder = static_cast<pid_t>(std::stol(run));
  }
  ASSERT_GT(encoder, 0);

  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // Gone, or a zombie waiting for whoever adopted it: either way not running.
  auto running = [&] {
    std::ifstream stat("/proc/" + std::to_string(encoder) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z";
  };
  EXPECT_TRUE(WaitFor([&] { return !running(); }, 10));
  // What the encoder wrote stays under its work name, never the output's;
  // the next run takes it away and converts.
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
  test::CliRun again = Run(args, {}, fakePath);
  EXPECT_EQ(again.Code, ExitConverted) << again.Out << again.Err;
  EXPECT_TRUE(fs::exists(out_ + "/a.mp4"));
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_EQ(WorkFileIn(out_), "");
}

}  // namespace tarnick

namespace tarnick {
namespace {

std::string FakePath() {
  return std::string(TARNICK_TEST_BIN_DIR) + ":" +
         (std::getenv("PATH") ? std::getenv("PATH") : "/bin");
}

// Two sources of one name: "clip.mp4" and "clip (2).mp4". The first one's
// output is newer than it and is left alone; the second keeps its number
// although the first is not converted, so no result is written over.
TEST_F(CliProcess, SkipExistingKeepsTheNumberingOfTheWholeBatch) {
  const std::string x = dir_.Write("x/clip.avi", "x"), y = dir_.Write("y/clip.avi", "y");
  // An output of an earlier batch of x: its sealed mark says so.
  const std::string first = out_ + "/clip.mp4";
  const std::string yesterday = EarlierOutput(first, x);
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(x, now - std::chrono::hours(48));
  fs::last_write_time(y, now - std::chrono::hours(48));
  fs::last_write_time(first, now - std::chrono::hours(24));
  test::CliRun r = Run({"--settings", settings_, "--profile", profile_, "-o", out_,
                        "--no-thumbnail", "--skip-existing", x, y},
                       {}, FakePath());
  EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
  EXPECT_EQ(ReadFile(first), yesterday);
  EXPECT_TRUE(fs::exists(out_ + "/clip (2).mp4"));
  EXPECT_NE(
      r.Out.find("[1/2] clip.avi -> clip.mp4  skipped: the output is newer than the source\n"),
      std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("1 converted, 0 failed, 1 skipped\n"), std::string::npos) << r.Out;

  // An output older than its source is made again, under the same names.
  fs::remove(out_ + "/clip (2).mp4");
  fs::last_write_time(first, now - std::chrono::hours(72));
  r = Run({"--settings", settings_, "--profile", profile_, "-o", out_, "--no-thumbnail",
           "--skip-existing", x, y},
          {}, FakePath());
  EXPECT_EQ(r.Code, ExitConverted) << r.Out << r.Err;
  EXPECT_NE(ReadFile(first), yesterday);
  EXPECT_TRUE(fs::exists(out_ + "/clip (2).mp4"));
  EXPECT_NE(r.Out.find("2 converted, 0 failed, 0 skipped\n"), std::string::npos) << r.Out;
}

TEST_F(CliProcess, QuietVerboseAndClampedValues) {
  const std::string clip = dir_.Write("clip.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", clip});

  std::vector<std::string> quiet = args;
  quiet.insert(quiet.begin(), "-q");
  test::CliRun r = Run(quiet, {}, FakePath());
  EXPECT_EQ(r.Code, ExitConverted) << r.Err;
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err, "");
  // Quiet still names what failed, on standard error.
  r = Run(quiet, {"FAKE_FFMPEG_FAIL=1"}, FakePath());
  EXPECT_EQ(r.Code, ExitFailed);
  EXPECT_EQ(r.Out, "");
  EXPECT_NE(r.Err.find("  " + clip + ": fake encoder: failing as asked\n"), std::string::npos)
      << r.Err;

  std::vector<std::string> verbose = args;
  verbose.insert(verbose.begin(), {"-v", "--fps", "60", "--video-kbps", "5000"});
  r = Run(verbose, {}, FakePath());
  EXPECT_EQ(r.Code, ExitConverted) << r.Err;
  EXPECT_NE(r.Err.find("tarnick-cli: warning: --fps 60 is out of range; 30 is used\n"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("tarnick-cli: warning: --video-kbps 5000 is out of range; 768 is used\n"),
            std::string::npos)
      << r.Err;
  // The line that really ran, as a shell takes it.
  EXPECT_NE(r.Err.find("tarnick-cli: run: "), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("/ffmpeg -i " + clip + " -progress "), std::string::npos) << r.Err;
  const auto at = r.Err.find("encoder log: ");
  ASSERT_NE(at, std::string::npos) << r.Err;
  const std::string log = test::Lines(r.Err.substr(at + 13))[0];
  EXPECT_NE(ReadFile(log).find("fake encoder: converting to " + out_ + "/.tarnick-"),
            std::string::npos);
  fs::remove(log);
  EXPECT_NE(r.Out.find("1 converted, 0 failed, 0 skipped\n"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// The runs the fake encoder recorded: each run's output (its last
// argument) and its -pass value, in the order they started.
// Ends a child a failed assertion left running.
struct Reaper {
  pid_t Pid;
  ~Reaper() {
    if (waitpid(Pid, nullptr, WNOHANG) == 0) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
};

std::vector<std::pair<std::string, std::string>> ConversionRuns(const std::string& log) {
  std::vector<std::pair<std::string, std::string>> runs;
  std::istringstream in(ReadFile(log));
  std::vector<std::string> args;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ARG ", 0) == 0) args.push_back(line.substr(4));
    // An output written through a held descriptor, by the name it has.
    if (line.rfind("HELD ", 0) == 0) args.back() = line.substr(5);
    if (line != "END") continue;
    bool conversion = !args.empty() && args.back().size() > 4 &&
                      args.back().substr(args.back().size() - 4) == ".mp4";
    std::string pass;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
      if (args[i] == "-pass") pass = args[i + 1];
    if (conversion) runs.emplace_back(args.back(), pass);
    args.clear();
  }
  return runs;
}

// Another user who may write the output folder (not sticky) swaps the
// work file for a link to a file of the user's own while the encoder
// writes. The encoder writes into the file the program holds, so the
// user's file keeps its bytes; the link never takes the output's name, and
// the file is not called converted.
TEST_F(CliProcess, AnotherUserCannotSwapTheWorkFileForALink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to be the other user as well";
  const std::string a = dir_.Write("a.avi", "a");
  const std::string victim = dir_.Write("private.txt", "the user's own words");
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  fs::create_directories(out_);
  // The other user reaches the folder, and may write in it.
  ASSERT_EQ(::chmod(fs::path(out_).parent_path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(out_.c_str(), 0777), 0);
  const std::string gate = dir_.Path("gate-");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a});
  Child child = MakeChild(args, {"FAKE_FFMPEG_GATE=" + gate}, FakePath());
  pid_t pid = Spawn(child, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  Reaper reaper{pid};
  std::string work;
  ASSERT_TRUE(WaitFor([&] { return !(work = WrittenWorkFileIn(out_)).empty(); }, 30))
      << ReadFile(dir_.Path("stderr.txt"));
  const std::string swapped = test::RunUnprivileged([&]() -> std::string {
    if (::unlink(work.c_str()) != 0) return std::string("unlink: ") + std::strerror(errno);
    if (::symlink(victim.c_str(), work.c_str()) != 0)
      return std::string("symlink: ") + std::strerror(errno);
    return "";
  });
  ASSERT_EQ(swapped, "");
  const std::string name = fs::path(work).filename().string();
  for (const char* n : {".1", ".2"}) dir_.Write("gate-" + name + n, "");
  EXPECT_EQ(WaitExit(pid, 60), ExitFailed) << ReadFile(dir_.Path("stderr.txt"));
  EXPECT_EQ(ReadFile(victim), "the user's own words");
  EXPECT_FALSE(fs::exists(fs::symlink_status(out_ + "/a.mp4")));
  const std::string err = ReadFile(dir_.Path("stderr.txt"));
  EXPECT_NE(err.find("other users may rename files in " + out_), std::string::npos) << err;
  EXPECT_NE(err.find("the work file was replaced by another file meanwhile"), std::string::npos)
      << err;
}

// Both files run at once: each waits at its gate until the other has
// started too, which one job at a time would never reach.
TEST_F(CliProcess, JobsRunFilesAtOnceWithTheNamesOfOneJobAtATime) {
  const std::string a = dir_.Write("x/clip.avi", "a"), b = dir_.Write("y/clip.avi", "b"),
                    c = dir_.Write("z/other.avi", "c");
  const std::string gate = dir_.Path("gate-");
  const std::string log = dir_.Path("jobs.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", "--two-pass", "-j", "2", a, b, c});
  Child child = MakeChild(args, {"FAKE_FFMPEG_GATE=" + gate, "FAKE_FFMPEG_LOG=" + log}, FakePath());
  pid_t pid = Spawn(child, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  Reaper reaper{pid};
  const std::string first = out_ + "/clip.mp4", second = out_ + "/clip (2).mp4";
  auto workFiles = [&] {
    std::vector<std::string> names;
    std::error_code e;
    for (const auto& entry : fs::directory_iterator(out_, e))
      if (IsWorkFileName(entry.path().filename().string()))
        names.push_back(entry.path().filename().string());
    return names;
  };
  ASSERT_TRUE(WaitFor([&] { return workFiles().size() == 2; }, 30))
      << ReadFile(dir_.Path("stdout.txt")) << ReadFile(dir_.Path("stderr.txt"));
  // Pass 1 of both is running; open every gate from now on.
  int code = -1;
  for (int i = 0; i < 3000 && code < 0; ++i) {
    for (const std::string& name : workFiles())
      for (const char* n : {".1", ".2"}) dir_.Write("gate-" + name + n, "");
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(code, ExitConverted) << ReadFile(dir_.Path("stderr.txt"));
  const std::string out = "\n" + ReadFile(dir_.Path("stdout.txt"));
  EXPECT_TRUE(fs::exists(out_ + "/other.mp4"));
  EXPECT_FALSE(fs::exists(out_ + "/other (2).mp4"));
  EXPECT_NE(out.find("3 converted, 0 failed, 0 skipped\n"), std::string::npos) << out;
  // One line per file and pass, never mixed.
  for (const char* line : {"[1/3] clip.avi -> clip.mp4  pass 1/2  done in ",
                           "[1/3] clip.avi -> clip.mp4  pass 2/2  done in ",
                           "[2/3] clip.avi -> clip (2).mp4  pass 1/2  done in ",
                           "[2/3] clip.avi -> clip (2).mp4  pass 2/2  done in ",
                           "[3/3] other.avi -> other.mp4  pass 2/2  done in "})
    EXPECT_NE(out.find("\n" + std::string(line)), std::string::npos) << line << "\n" << out;
  // Each file's passes in order, into one work file each, and the names
  // the dry run gives.
  const auto runs = ConversionRuns(log);
  ASSERT_EQ(runs.size(), 6u);
  std::map<std::string, std::vector<std::string>> passes;
  for (const auto& [output, pass] : runs) passes[output].push_back(pass);
  EXPECT_EQ(passes.size(), 3u);
  for (const auto& [output, order] : passes)
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2"})) << output;
  std::vector<std::string> dry = Common();
  dry.insert(dry.end(), {"--no-thumbnail", "--two-pass", "--dry-run=described", a, b, c});
  test::CliRun listed = Run(dry, {}, FakePath());
  for (const std::string& o : {first, second, out_ + "/other.mp4"})
    EXPECT_NE(listed.Out.find("\"" + o + "\""), std::string::npos) << listed.Out;
}

TEST_F(CliProcess, CtrlCEndsEveryRunningEncoderOfTheJobs) {
  const std::string a = dir_.Write("a.avi", "a"), b = dir_.Write("b.avi", "b"),
                    c = dir_.Write("c.avi", "c");
  const std::string log = dir_.Path("hang.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", "--jobs=2", a, b, c});
  Child child =
      MakeChild(args, {"FAKE_FFMPEG_HANG=1", "FAKE_FFMPEG_IGNORE_TERM=1", "FAKE_FFMPEG_LOG=" + log},
                FakePath());
  pid_t pid = Spawn(child, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  Reaper reaper{pid};
  std::vector<std::string> partial;
  ASSERT_TRUE(WaitFor(
      [&] {
        partial.clear();
        std::error_code e;
        for (const auto& entry : fs::directory_iterator(out_, e))
          if (IsWorkFileName(entry.path().filename().string()) && entry.file_size(e) > 0)
            partial.push_back(entry.path().string());
        return partial.size() == 2;
      },
      30));
  std::vector<pid_t> encoders;
  std::istringstream records(ReadFile(log));
  for (std::string line, run; std::getline(records, line);) {
    if (line.rfind("RUN ", 0) == 0) run = line.substr(4);
    if (line == "HELD " + partial[0] || line == "HELD " + partial[1])
      encoders.push_back(static_cast<pid_t>(std::stol(run)));
  }
  ASSERT_EQ(encoders.size(), 2u);
  kill(pid, SIGINT);
  EXPECT_EQ(WaitExit(pid, 30), 130);
  for (const std::string& p : partial) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
  EXPECT_FALSE(fs::exists(out_ + "/b.mp4"));
  EXPECT_FALSE(fs::exists(out_ + "/c.mp4"));
  for (pid_t e : encoders) EXPECT_EQ(kill(e, 0), -1) << e;
  const std::string out = ReadFile(dir_.Path("stdout.txt"));
  EXPECT_NE(out.find("[1/3] a.avi -> a.mp4  pass 1/1  cancelled\n"), std::string::npos) << out;
  EXPECT_NE(out.find("[2/3] b.avi -> b.mp4  pass 1/1  cancelled\n"), std::string::npos) << out;
  EXPECT_NE(out.find("0 converted, 0 failed, 0 skipped, 3 cancelled\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

QJsonObject JsonLine(const std::string& line) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  EXPECT_TRUE(doc.isObject()) << line;
  return doc.object();
}

TEST_F(CliProcess, JsonGivesOneEventPerLineAndTheProgressGoesToStandardError) {
  const std::string good = dir_.Write("good.avi", "g"), bad = dir_.Write("bad.avi", "b");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", "--json", good, bad});
  test::CliRun r =
      Run(args,
          {"FAKE_FFMPEG_WRITE_MS=1500", "FAKE_FFMPEG_DURATION=12", "FAKE_FFMPEG_FAIL_NAME=bad.avi"},
          FakePath());
  EXPECT_EQ(r.Code, ExitFailed) << r.Err;
  std::vector<QJsonObject> events;
  for (const std::string& line : test::Lines(r.Out)) events.push_back(JsonLine(line));
  ASSERT_GE(events.size(), 5u) << r.Out;
  auto text = [](const QJsonObject& o, const char* key) {
    return o.value(key).toString().toStdString();
  };

  // bad.avi sorts first.
  EXPECT_EQ(text(events[0], "event"), "file-started");
  EXPECT_EQ(events[0].value("index").toInt(), 1);
  EXPECT_EQ(events[0].value("files").toInt(), 2);
  EXPECT_EQ(text(events[0], "source"), bad);
  EXPECT_EQ(text(events[0], "output"), out_ + "/bad.mp4");
  EXPECT_EQ(text(events[1], "event"), "file-failed");
  EXPECT_EQ(text(events[1], "reason"), "fake encoder: failing as asked");
  const std::string log = text(events[1], "log");
  EXPECT_NE(ReadFile(log).find("fake encoder: failing as asked"), std::string::npos) << log;
  EXPECT_EQ(text(events[2], "event"), "file-started");
  EXPECT_EQ(text(events[2], "source"), good);

  int progress = 0;
  double lastPercent = -1;
  for (std::size_t i = 3; i + 2 < events.size(); ++i) {
    const QJsonObject& e = events[i];
    ASSERT_EQ(text(e, "event"), "progress") << i;
    EXPECT_EQ(e.value("index").toInt(), 2);
    EXPECT_EQ(e.value("pass").toInt(), 1);
    const double percent = e.value("percent").toDouble(-1);
    EXPECT_GE(percent, lastPercent);
    EXPECT_LE(percent, 100.0);
    lastPercent = percent;
    EXPECT_DOUBLE_EQ(e.value("fps").toDouble(), 25.0);
    EXPECT_DOUBLE_EQ(e.value("duration").toDouble(), 12.0);
    EXPECT_TRUE(e.value("eta").isDouble() || e.value("eta").isNull());
    ++progress;
  }
  EXPECT_GE(progress, 1);
  EXPECT_GT(lastPercent, 0);
  const QJsonObject& done = events[events.size() - 2];
  EXPECT_EQ(text(done, "event"), "file-done");
  EXPECT_EQ(text(done, "output"), out_ + "/good.mp4");
  const QJsonObject& summary = events.back();
  EXPECT_EQ(text(summary, "event"), "summary");
  EXPECT_EQ(summary.value("converted").toInt(), 1);
  EXPECT_EQ(summary.value("failed").toInt(), 1);
  EXPECT_EQ(summary.value("skipped").toInt(), 0);
  EXPECT_EQ(summary.value("exit").toInt(), ExitFailed);
  ASSERT_EQ(summary.value("logs").toArray().size(), 1);
  EXPECT_EQ(summary.value("logs").toArray()[0].toString().toStdString(), log);
  fs::remove(log);

  // The people's view is on standard error.
  EXPECT_NE(r.Err.find("[2/2] good.avi -> good.mp4  pass 1/1  done in "), std::string::npos)
      << r.Err;
  EXPECT_NE(r.Err.find("1 converted, 1 failed, 0 skipped\n"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// Two runs at once into one folder, with the same sources: neither takes
// the other's finished file away, and every output is whole at the end.
TEST_F(CliProcess, TwoRunsAtOnceIntoOneFolderBothLand) {
  const std::string a = dir_.Write("a.avi", "a"), b = dir_.Write("b.avi", "b");
  const std::string tmp = dir_.Path("tmp");
  fs::create_directories(tmp);
  std::vector<std::string> args = Common();
  args.insert(args.end(), {a, b});
  const std::vector<std::string> env{"FAKE_FFMPEG_WRITE_MS=400", "TMPDIR=" + tmp};
  Child first = MakeChild(args, env, FakePath()), second = MakeChild(args, env, FakePath());
  pid_t one = Spawn(first, dir_.Path("out1.txt"), dir_.Path("err1.txt"));
  Reaper reapOne{one};
  pid_t two = Spawn(second, dir_.Path("out2.txt"), dir_.Path("err2.txt"));
  Reaper reapTwo{two};
  EXPECT_EQ(WaitExit(one, 60), ExitConverted) << ReadFile(dir_.Path("err1.txt"));
  EXPECT_EQ(WaitExit(two, 60), ExitConverted) << ReadFile(dir_.Path("err2.txt"));
  FileOps files;
  for (const auto& [name, source] : {std::pair{"a", a}, std::pair{"b", b}}) {
    EXPECT_TRUE(files.IsCompleteMp4(out_ + "/" + name + ".mp4")) << name;
    EXPECT_TRUE(files.MayTakeName(out_ + "/" + name + ".jpg", files.SourceFingerprint(source)))
        << name;
    EXPECT_TRUE(fs::exists(out_ + "/" + name + ".jpg")) << name;
  }
  EXPECT_FALSE(fs::exists(out_ + "/a (2).mp4"));
  EXPECT_EQ(WorkFileIn(out_), "");
  EXPECT_TRUE(fs::is_empty(tmp));
}

// A closed terminal (SIGHUP) and a reader that closed the pipe (SIGPIPE,
// "--json | head -1") end the batch as a cancel: no work file, no private
// folder and no encoder is left, and no cut file bears an output's name.
TEST_F(CliProcess, AClosedTerminalOrPipeEndsTheBatchCleanly) {
  const std::string a = dir_.Write("a.avi", "a"), b = dir_.Write("b.avi", "b");
  const std::string tmp = dir_.Path("tmp");
  fs::create_directories(tmp);
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a, b});
  {
    SCOPED_TRACE("SIGHUP");
    Child c = MakeChild(args, {"FAKE_FFMPEG_HANG=1", "TMPDIR=" + tmp}, FakePath());
    pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
    Reaper reaper{pid};
    ASSERT_TRUE(WaitFor([&] { return !WorkFileIn(out_).empty(); }, 30));
    kill(pid, SIGHUP);
    EXPECT_EQ(WaitExit(pid, 30), 128 + SIGHUP);
  }
  EXPECT_EQ(WorkFileIn(out_), "");
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
  EXPECT_TRUE(fs::is_empty(tmp));
  {
    SCOPED_TRACE("SIGPIPE");
    std::vector<std::string> json = args;
    json.insert(json.begin(), "--json");
    Child c = MakeChild(json, {"FAKE_FFMPEG_WRITE_MS=4000", "TMPDIR=" + tmp}, FakePath());
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    auto argv = c.Argv();
    auto envp = c.Envp();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(pipeFds[1], 1);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      int err = open(dir_.Path("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    Reaper reaper{pid};
    ::close(pipeFds[1]);
    // The first line, as "head -1" reads it, then the reader goes.
    char ch = 0;
    while (::read(pipeFds[0], &ch, 1) == 1 && ch != '\n') {
    }
    ASSERT_TRUE(WaitFor([&] { return !WorkFileIn(out_).empty(); }, 30));
    ::close(pipeFds[0]);
    EXPECT_EQ(WaitExit(pid, 30), 128 + SIGPIPE) << ReadFile(dir_.Path("stderr.txt"));
  }
  EXPECT_EQ(WorkFileIn(out_), "");
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
  EXPECT_FALSE(fs::exists(out_ + "/b.mp4"));
  EXPECT_TRUE(fs::is_empty(tmp));
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// The descriptor limit of this test process, lowered for its children.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t n) {
    ::getrlimit(RLIMIT_NOFILE, &old_);
    rlimit low = old_;
    low.rlim_cur = n;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &old_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;
  bool Ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

// Every run is reaped as it ends: descriptors stay the same however long
// the batch.
TEST_F(CliProcess, LongBatchWithThumbnailsHoldsUnderASmallDescriptorLimit) {
  constexpr int Files = 2000;
  for (int i = 0; i < Files; ++i) dir_.Write("in/s" + std::to_string(i) + ".avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"-q", "--thumbnail", "1", dir_.Path("in")});
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  test::CliRun r;
  {
    DescriptorLimit limit(64);
    ASSERT_TRUE(limit.Ok());
    r = Run(args, {}, fakePath);
  }
  EXPECT_EQ(r.Code, 0) << r.Err.substr(0, 2000);
  int mp4 = 0, jpg = 0;
  for (const auto& e : fs::directory_iterator(out_)) {
    mp4 += e.path().extension() == ".mp4";
    jpg += e.path().extension() == ".jpg";
  }
  EXPECT_EQ(mp4, Files);
  EXPECT_EQ(jpg, Files);
}

// A start that fails for want of descriptors says so, not that the
// program is missing.
TEST_F(CliProcess, AStartWithoutDescriptorsNamesTheRealCause) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need descriptors that this limit leaves
  // none of; they then report objects they could not read.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  const std::string a = dir_.Write("a.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a});
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  test::CliRun r;
  {
    DescriptorLimit limit(10);
    ASSERT_TRUE(limit.Ok());
    r = Run(args, {}, fakePath);
  }
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("could not be started: Too many open files"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("No such file"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
}

TEST_F(CliProcess, OutputFolderThatCannotBeMadeIsNamedOnceAndNothingRuns) {
  const std::string a = dir_.Write("a.avi", "x"), b = dir_.Write("b.avi", "x");
  const std::string file = dir_.Write("plain-file", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", "-o", file + "/out", a, b});
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  test::CliRun r = Run(args, {}, fakePath);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "tarnick-cli: the output folder " + file +
                       "/out could not be created: Not a directory; nothing was converted\n");
  EXPECT_EQ(r.Out, "0 converted, 2 failed, 0 skipped\n");
}

// A name made to drive the terminal is shown escaped; --json keeps its
// bytes recoverable even when they are no UTF-8.
TEST_F(CliProcess, ControlCharactersInNamesAreEscapedAndJsonKeepsTheBytes) {
  const std::string name = "evil\x1b]0;owned\x07\x1b[2J\x83name.avi";
  const std::string src = dir_.Write("in/" + name, "x");
  const std::string fakePath = std::string(TARNICK_TEST_BIN_DIR) + ":" + SystemPath();
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", dir_.Path("in"), dir_.Path("missing\x1b[2J")});
  test::CliRun human = Run(args, {}, fakePath);
  EXPECT_EQ(human.Code, 1);  // the missing path
  for (const std::string& text : {human.Out, human.Err}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x83'), std::string::npos) << text;
  }
  EXPECT_NE(human.Out.find("evil\\x1b]0;owned\\x07\\x1b[2J\\x83name.avi -> "), std::string::npos)
      << human.Out;
  EXPECT_NE(human.Err.find("missing\\x1b[2J: no such file or folder"), std::string::npos)
      << human.Err;

  fs::remove_all(out_);
  args.push_back("--json");
  test::CliRun json = Run(args, {}, fakePath);
  bool started = false;
  for (const std::string& line : test::Lines(json.Out)) {
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    if (o["event"].toString() != "file-started") continue;
    started = true;
    EXPECT_EQ(QByteArray::fromBase64(o["source_base64"].toString().toLatin1()).toStdString(), src);
    EXPECT_EQ(o["source"].toString().toStdString(), dir_.Path("in/") +
                                                        "evil\x1b]0;owned\x07\x1b[2J\xef\xbf\xbd"
                                                        "name.avi");
  }
  EXPECT_TRUE(started) << json.Out;
}

// An encoder that is there but cannot run is not reported as missing.
TEST_F(CliProcess, AnEncoderThatCannotRunIsToldApartFromAMissingOne) {
  const std::string programs = dir_.Path("programs");
  fs::create_directories(programs);
  fs::copy_file(std::string(TARNICK_TEST_BIN_DIR) + "/ffprobe", programs + "/ffprobe");
  dir_.Write("programs/ffmpeg", "#!/no/such/interpreter\n");
  fs::permissions(programs + "/ffmpeg", fs::perms::owner_all);
  const std::string a = dir_.Write("a.avi", "x");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--no-thumbnail", a});
  test::CliRun r = Run(args, {}, programs + ":" + SystemPath());
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("the encoder (ffmpeg) could not be started: execvp: No such file or "
                       "directory; the batch is stopped"),
            std::string::npos)
      << r.Err;
}

// -n leaves an output of an earlier batch alone, however old, where a plain
// run would convert again over it, and says so in the events; a file
// without one is converted. With --skip-existing too, a newer output gets
// that option's reason.
TEST_F(CliProcess, NoOverwriteLeavesAnExistingOutputAloneWhateverItsAge) {
  const struct {
    std::vector<std::string> Options;
    bool OutputNewer;
    const char* Reason;
  } cases[] = {
      {{"-n"}, false, "skipped: the output exists"},
      {{"--no-overwrite"}, true, "skipped: the output exists"},
      {{"--skip-existing", "-n"}, false, "skipped: the output exists"},
      {{"--no-overwrite", "--skip-existing"}, true, "skipped: the output is newer than the source"},
  };
  const std::string there = dir_.Write("src/there.avi", "t"),
                    fresh = dir_.Write("src/fresh.avi", "f");
  // Its sealed mark names its source: without it the output would take
  // the next free name instead.
  const std::string earlier = EarlierOutput(dir_.Path("earlier.mp4"), there);
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(there, now - std::chrono::hours(24));
  int n = 0;
  for (const auto& c : cases) {
    const std::string out = dir_.Path("out" + std::to_string(++n));
    const std::string existing = dir_.Write("out" + std::to_string(n) + "/there.mp4", earlier);
    ASSERT_TRUE(IsUnchangedOutputOf(existing, SourceFingerprintOf(there)));
    fs::last_write_time(existing, now - std::chrono::hours(c.OutputNewer ? 1 : 48));
    const std::string log = dir_.Path("runs" + std::to_string(n) + ".log");
    std::vector<std::string> args = {"--settings", settings_, "--profile",      profile_,
                                     "-o",         out,       "--no-thumbnail", "--json"};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    args.insert(args.end(), {there, fresh});
    test::CliRun r = Run(args, {"FAKE_FFMPEG_LOG=" + log}, FakePath());
    const std::string what = c.Options[0] + (c.Options.size() > 1 ? " " + c.Options[1] : "");

    EXPECT_EQ(r.Code, ExitConverted) << what << r.Out << r.Err;
    EXPECT_EQ(ReadFile(existing), earlier) << what;
    EXPECT_TRUE(fs::exists(out + "/fresh.mp4")) << what;
    // One conversion ran, of the file without an output.
    const std::string runs = ReadFile(log);
    EXPECT_NE(runs.find("ARG " + fresh + "\n"), std::string::npos) << what;
    EXPECT_EQ(runs.find("ARG " + there + "\n"), std::string::npos) << what << runs;

    int skippedEvents = 0;
    for (const std::string& line : test::Lines(r.Out)) {
      const QJsonObject e = JsonLine(line);
      const std::string event = e.value("event").toString().toStdString();
      if (event == "file-skipped") {
        ++skippedEvents;
        EXPECT_EQ(e.value("source").toString().toStdString(), there) << what;
        EXPECT_EQ(e.value("output").toString().toStdString(), existing) << what;
        EXPECT_EQ(e.value("reason").toString().toStdString(), c.Reason) << what;
      } else if (event == "summary") {
        EXPECT_EQ(e.value("converted").toInt(), 1) << what;
        EXPECT_EQ(e.value("skipped").toInt(), 1) << what;
        EXPECT_EQ(e.value("exit").toInt(), ExitConverted) << what;
      }
    }
    EXPECT_EQ(skippedEvents, 1) << what << r.Out;
    EXPECT_NE(r.Err.find("1 converted, 0 failed, 1 skipped\n"), std::string::npos) << what << r.Err;
  }
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// A power cut right after "converted" must find a whole file under the
// output's name: the file is synced before it takes the name, and the
// folder after. Seen in the program's own system calls.
TEST_F(CliProcess, AnOutputIsOnTheDiskBeforeItBearsItsName) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string a = dir_.Write("a.avi", "x");
  const std::string log = dir_.Path("calls.txt");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--thumbnail", "1", a});
  // A leak checker cannot work under a tracer.
  Child c = MakeChild(args, {"ASAN_OPTIONS=detect_leaks=0"}, FakePath());
  c.Args.insert(c.Args.begin(), {strace, "-f", "-y", "-qq", "-e",
                                 "trace=fsync,fdatasync,rename,renameat2,linkat", "-o", log});
  pid_t pid = Spawn(c, dir_.Path("stdout.txt"), dir_.Path("stderr.txt"));
  ASSERT_EQ(WaitExit(pid, 120), 0) << ReadFile(dir_.Path("stderr.txt"));
  const std::string calls = ReadFile(log);
  if (calls.find("PTRACE") != std::string::npos || calls.empty())
    GTEST_SKIP() << "no system calls can be traced here";
  for (const std::string name : {"a.mp4", "a.jpg"}) {
    SCOPED_TRACE(name);
    const std::string final = out_ + "/" + name;
    // The call that gives the name, and the work file it came from: by its
    // name (a rename), or by the descriptor the program holds (a link).
    const auto named = calls.find(", \"" + final + "\"");
    ASSERT_NE(named, std::string::npos) << calls;
    const auto from = calls.rfind("\"", calls.rfind("\", ", named) - 1);
    std::string work = calls.substr(from + 1, calls.rfind("\", ", named) - from - 1);
    if (work.rfind("/proc/self/fd/", 0) == 0) {
      const auto held = calls.rfind("fsync(" + work.substr(14) + "<", named);
      ASSERT_NE(held, std::string::npos) << calls;
      const auto open = calls.find('<', held) + 1;
      work = calls.substr(open, calls.find('>', open) - open);
    }
    ASSERT_NE(work.find("/.tarnick-"), std::string::npos) << work;
    const auto fileSynced = calls.rfind("<" + work + ">) = 0", named);
    EXPECT_NE(fileSynced, std::string::npos) << "the file was not synced before its name\n"
                                             << calls;
    const auto folderSynced = calls.find("fsync(", named);
    ASSERT_NE(folderSynced, std::string::npos) << calls;
    EXPECT_EQ(calls.compare(calls.find('<', folderSynced) + 1, out_.size() + 2, out_ + ">)"), 0)
        << "the folder was not synced after the name\n"
        << calls;
  }
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// Two passes keep their statistics in a private temporary folder; where
// none can be made the file fails with that cause, and ffmpeg is never
// told an empty statistics name (it would write "-0.log" where it runs).
TEST_F(CliProcess, AnUnusableTemporaryFolderIsNamedAndNothingRuns) {
  const std::string a = dir_.Write("a.avi", "x");
  const std::string notAFolder = dir_.Write("tmp-is-a-file", "x");
  const std::string log = dir_.Path("fake.log");
  std::vector<std::string> args = Common();
  args.insert(args.end(), {"--two-pass", "--no-thumbnail", a});
  test::CliRun r = Run(args, {"TMPDIR=" + notAFolder, "FAKE_FFMPEG_LOG=" + log}, FakePath());
  EXPECT_EQ(r.Code, ExitFailed) << r.Out << r.Err;
  EXPECT_NE(r.Err.find(a + ": not converted: the temporary folder " + notAFolder +
                       " cannot hold the pass statistics: Not a directory"),
            std::string::npos)
      << r.Err;
  EXPECT_NE(r.Out.find("0 converted, 1 failed, 0 skipped\n"), std::string::npos) << r.Out;
  EXPECT_EQ(ReadFile(log).find("-passlogfile"), std::string::npos);
  EXPECT_FALSE(fs::exists(out_ + "/a.mp4"));
}

}  // namespace
}  // namespace tarnick
