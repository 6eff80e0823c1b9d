#pragma once

// What the command line benchmarks share: clips made by the real ffmpeg in
// a private folder, and child processes timed by wall clock and by the CPU
// they and their children used (getrusage RUSAGE_CHILDREN).
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tarnick::bench {

struct Cost {
  double Wall = 0;
  double Cpu = 0;
  double Own = 0;
  int Code = -1;
};

inline double ChildrenCpu() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline double TickSeconds() {
  return 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Seconds of CPU the process itself used (fields 14 and 15 of
// /proc/PID/stat), read of a zombie, so the numbers are final. The kernel
// gives them in whole clock ticks (TickSeconds()), cut down.
inline double ZombieOwnCpu(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buf[2048];
  const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  // The command name may hold blanks and parentheses: count from its end.
  const char* p = std::strrchr(buf, ')');
  if (!p) return 0;
  unsigned long long user = 0, system = 0;
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) !=
      2)
    return 0;
  return static_cast<double>(user + system) * TickSeconds();
}

// Starts argv with standard input, output and error on the null device and
// `environment` added; the caller waits for it.
inline pid_t StartQuietChild(const std::vector<std::string>& args,
                             const std::vector<std::string>& environment = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child's own streams are replaced: what this program has buffered
  // must not be written twice by it.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen("/dev/null", "r", stdin) || !freopen("/dev/null", "w", stdout) ||
        !freopen("/dev/null", "w", stderr))
      _exit(126);
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs argv with standard input, output and error on the null device.
// `Own` is the CPU of the program itself, without the children it waited
// for, read before it is reaped.
inline Cost RunChild(const std::vector<std::string>& args,
                     const std::vector<std::string>& environment = {}) {
  const double cpu = ChildrenCpu();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = StartQuietChild(args, environment);
  siginfo_t ended{};
  waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT);
  const auto end = std::chrono::steady_clock::now();
  Cost c;
  c.Own = ZombieOwnCpu(pid);
  int status = 0;
  waitpid(pid, &status, 0);
  c.Wall = std::chrono::duration<double>(end - start).count();
  c.Cpu = ChildrenCpu() - cpu;
  c.Code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return c;
}

// A clip with picture and sound.
inline bool MakeClip(const std::string& path, int seconds, const std::string& size) {
  const std::string s = std::to_string(seconds);
  return RunChild({"ffmpeg",
                   "-hide_banner",
                   "-loglevel",
                   "error",
                   "-y",
                   "-f",
                   "lavfi",
                   "-i",
                   "testsrc=duration=" + s + ":size=" + size + ":rate=25",
                   "-f",
                   "lavfi",
                   "-i",
                   "sine=duration=" + s,
                   "-shortest",
                   "-c:v",
                   "mpeg4",
                   "-q:v",
                   "3",
                   "-c:a",
                   "pcm_s16le",
                   path})
             .Code == 0;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

inline const std::string Cli = std::string(TARNICK_BIN_DIR) + "/tarnick-cli";

}  // namespace tarnick::bench
