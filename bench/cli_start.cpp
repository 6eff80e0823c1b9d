// How soon tarnick-cli given one folder of 10,000 and of 100,000 files
// starts its first file: the time from its start to its first probe, and
// its peak memory (the child's ru_maxrss) by then, beside `find` listing
// the same folder (the floor: a listing and nothing else). The files are
// empty, made once in a private folder, their names out of order. The
// encoder is a stand-in: the test fake as ffmpeg, and beside it an ffprobe
// that tells its call through a pipe and ends at once; the program is
// ended at that call (the rest of the batch is not measured). A shell's
// start (about a millisecond) is counted in. TARNICK_BENCH_RUNS rounds
// (default 5, at least 5), the order of the programs changing every round;
// the minimum and median of each are printed, and the median's ratio to
// find's. TARNICK_BENCH_CLI_BEFORE names an earlier build to run beside
// this one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BenchTemp.h"
#include "bench/ChildRun.h"

namespace tarnick::bench {
namespace {

namespace fs = std::filesystem;

struct Start {
  double Seconds = -1;  // to the first probe; -1: none came
  long PeakKb = 0;
};

struct Program {
  std::string Name, Path;
  std::vector<double> Seconds;
  long PeakKb = 0;  // the highest of the rounds
};

// `count` empty files in one new folder, named out of sorted order.
std::string MadeFolder(int count) {
  const fs::path folder = RunFolder() / ("files" + std::to_string(count));
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    const std::string path =
        (folder / ("Clip " + std::to_string((i * 7919L) % count) + ".avi")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
  }
  return folder.string();
}

// The stand-in encoder's folder: the fake ffmpeg, and an ffprobe that
// writes its run's tag (TARNICK_BENCH_RUN) as a line into `pipe` and
// fails. The tag tells a late call of an ended run from the first of this
// one.
std::string MadeEncoder(const std::string& pipe) {
  const fs::path folder = RunFolder() / "encoder";
  fs::create_directories(folder);
  fs::create_symlink(fs::path(TARNICK_TEST_BIN_DIR) / "ffmpeg", folder / "ffmpeg");
  {
    std::ofstream probe(folder / "ffprobe");
    probe << "#!/bin/sh\nprintf '%s\\n' \"$TARNICK_BENCH_RUN\" > '" << pipe << "'\nexit 1\n";
  }
  fs::permissions(folder / "ffprobe", fs::perms::owner_all);
  return folder.string();
}

// find over `folder`, its output thrown away: the time and peak memory.
Start RunFind(const std::string& folder) {
  std::fflush(nullptr);
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execlp("find", "find", folder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage used{};
  ::wait4(pid, &status, 0, &used);
  Start s;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    s.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  s.PeakKb = used.ru_maxrss;
  return s;
}

// Runs the program on `folder` until its first probe, then ends it.
Start RunToFirstProbe(const std::string& program, const std::string& folder,
                      const std::string& encoder, int pipe) {
  static int runs = 0;
  const std::string tag = std::to_string(++runs);
  const fs::path out = RunFolder() / "out";
  fs::remove_all(out);
  const std::string settings = (RunFolder() / "Tarnick.ini").string();
  std::vector<std::string> args{
      program,      "--profile",  std::string(TARNICK_BIN_DIR) + "/profile.txt",
      "--settings", settings,     "-q",
      "-o",         out.string(), folder};
  const std::vector<std::string> environment{
      "PATH=" + encoder + ":" + std::getenv("PATH"), "HOME=" + (RunFolder() / "home").string(),
      "XDG_CACHE_HOME=" + (RunFolder() / "home" / "cache").string(),
      "XDG_CONFIG_HOME=" + (RunFolder() / "home" / "config").string(), "TARNICK_BENCH_RUN=" + tag};
  const auto begin = std::chrono::steady_clock::now();
  const pid_t pid = StartQuietChild(args, environment);
  Start s;
  std::string told;
  pollfd ready{pipe, POLLIN, 0};
  while (s.Seconds < 0 && ::poll(&ready, 1, 300 * 1000) == 1) {
    const auto now = std::chrono::steady_clock::now();
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe, buffer, sizeof buffer)) > 0;) told.append(buffer, n);
    for (std::size_t at = 0, end; (end = told.find('\n', at)) != std::string::npos; at = end + 1)
      if (told.compare(at, end - at, tag) == 0)
        s.Seconds = std::chrono::duration<double>(now - begin).count();
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  rusage used{};
  ::wait4(pid, &status, 0, &used);
  s.PeakKb = used.ru_maxrss;
  return s;
}

int Main() {
  const int rounds = std::max(5, EnvInt("TARNICK_BENCH_RUNS", 5));
  const std::string pipe = (RunFolder() / "first-probe").string();
  if (::mkfifo(pipe.c_str(), 0600) != 0) return 1;
  // Open for both ends, so a probe's write never waits and the pipe never
  // reads as closed.
  const int reader = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (reader < 0) return 1;
  const std::string encoder = MadeEncoder(pipe);
  std::ofstream(RunFolder() / "Tarnick.ini").flush();

  std::vector<Program> programs;
  if (const char* before = std::getenv("TARNICK_BENCH_CLI_BEFORE"); before && *before)
    programs.push_back({"before", before, {}, 0});
  programs.push_back({"this", Cli, {}, 0});

  std::printf("%8s  %-8s %22s %12s %12s\n", "files", "program", "first probe min/median",
              "peak memory", "median/find");
  for (int count : {10'000, 100'000}) {
    const std::string folder = MadeFolder(count);
    // Once each untimed: the encoder's list is cached, the folder read.
    for (Program& p : programs) RunToFirstProbe(p.Path, folder, encoder, reader);
    std::vector<double> find;
    for (Program& p : programs) p.Seconds.clear(), p.PeakKb = 0;
    long findKb = 0;
    for (int round = 0; round < rounds; ++round) {
      const std::size_t n = programs.size() + 1;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t which = (k + static_cast<std::size_t>(round)) % n;
        if (which == programs.size()) {
          const Start f = RunFind(folder);
          if (f.Seconds < 0) return 1;
          find.push_back(f.Seconds);
          findKb = std::max(findKb, f.PeakKb);
          continue;
        }
        Program& p = programs[which];
        const Start s = RunToFirstProbe(p.Path, folder, encoder, reader);
        if (s.Seconds < 0) {
          std::fprintf(stderr, "%s: no probe came for %d files\n", p.Name.c_str(), count);
          return 1;
        }
        p.Seconds.push_back(s.Seconds);
        p.PeakKb = std::max(p.PeakKb, s.PeakKb);
      }
    }
    for (const Program& p : programs)
      std::printf("%8d  %-8s %10.3f s %7.3f s %9.1f MB %11.1fx\n", count, p.Name.c_str(),
                  *std::min_element(p.Seconds.begin(), p.Seconds.end()), Median(p.Seconds),
                  static_cast<double>(p.PeakKb) / 1024, Median(p.Seconds) / Median(find));
    std::printf("%8d  %-8s %10.3f s %7.3f s %9.1f MB\n", count, "find",
                *std::min_element(find.begin(), find.end()), Median(find),
                static_cast<double>(findKb) / 1024);
    std::fflush(stdout);
    fs::remove_all(folder);
  }
  std::printf("%d rounds\n", rounds);
  ::close(reader);
  return 0;
}

}  // namespace
}  // namespace tarnick::bench

int main() {
  return tarnick::bench::Main();
}
