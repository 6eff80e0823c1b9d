// tarnick-cli against the same ffmpeg line run bare, side by side in one
// process tree: one clip (30 s of 640x480 unless TARNICK_BENCH_SECONDS says
// otherwise) made in a private folder, one and two passes, no thumbnails.
// TARNICK_BENCH_RUNS rounds (default 9), each running both, one right after
// the other, the one that goes first changing every round, so a load that
// comes and goes falls on both alike. The ratios are taken per round (the
// two runs of a round saw the same machine) and their median is printed,
// with the lowest and highest, beside the ratio of the medians. The
// described one-second pauses of the command line (one per side thumbnail;
// the console shows no preview, so it waits for none) are taken off its wall
// time: none here. CPU from RUSAGE_CHILDREN.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchQtMain.h"
#include "bench/ChildRun.h"

namespace tarnick {
namespace {

using namespace bench;

std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return lines;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  for (std::size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  return lines;
}

std::string ShellWord(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void BM_CliAgainstBareFfmpeg(benchmark::State& state) {
  const int passes = static_cast<int>(state.range(0));
  QTemporaryDir dir;
  QTemporaryDir passDir(QDir(QDir::tempPath()).filePath("tarnick-bench-pass-XXXXXX"));
  const std::string clip = dir.filePath("clip.avi").toStdString();
  if (!MakeClip(clip, EnvInt("TARNICK_BENCH_SECONDS", 30), "640x480")) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  QFile(dir.filePath("Tarnick.ini")).open(QIODevice::WriteOnly);
  {
    QFile p(dir.filePath("profile.txt"));
    p.open(QIODevice::WriteOnly);
    p.write("H264,mp4,480x272,LIBX264,30fps,768kbps,AAC,48000Hz,128kbps\n");
  }
  const std::string out = dir.filePath("out").toStdString();
  // TARNICK_BENCH_CLI names another build to weigh, e.g. an older one.
  const char* other = std::getenv("TARNICK_BENCH_CLI");
  std::vector<std::string> cli = {other && *other ? std::string(other) : Cli,
                                  "--settings",
                                  dir.filePath("Tarnick.ini").toStdString(),
                                  "--profile",
                                  dir.filePath("profile.txt").toStdString(),
                                  "--no-thumbnail",
                                  "-q",
                                  "-o",
                                  out,
                                  passes == 2 ? "--two-pass" : "--one-pass"};
  // The bare lines are the program's own, as its dry run prints them.
  std::string dry;
  for (const auto& a : cli) dry += ShellWord(a) + " ";
  dry += "--dry-run " + ShellWord(clip) + " 2>/dev/null";
  std::vector<std::string> bare;
  int sideThumbnails = 0;
  const std::string placeholder =
      QDir(QDir::tempPath()).filePath("tarnick-pass-XXXXXX").toStdString();
  for (std::string line : OutputLines(dry)) {
    if (line.find("image2") != std::string::npos) {
      // The console makes no preview; a side thumbnail costs it a pause.
      if (line.find("_thumb.jpg") == std::string::npos) ++sideThumbnails;
      continue;
    }
    if (auto at = line.find(placeholder); at != std::string::npos)
      line.replace(at, placeholder.size(), passDir.path().toStdString());
    bare.push_back(line);
  }
  if (static_cast<int>(bare.size()) != passes) {
    state.SkipWithError("the dry run did not give the conversion lines");
    return;
  }
  cli.push_back(clip);
  QDir().mkpath(QString::fromStdString(out));

  // One second after every side thumbnail run; the dry run lists them.
  const double pauses = static_cast<double>(sideThumbnails);
  std::vector<double> cliWall, cliCpu, bareWall, bareCpu, wallRatio, cpuRatio;
  for (auto _ : state) {
    for (int round = 0; round < EnvInt("TARNICK_BENCH_RUNS", 9); ++round) {
      Cost c, b;
      auto runCli = [&] {
        QFile::remove(QString::fromStdString(out + "/clip.mp4"));
        c = RunChild(cli);
      };
      auto runBare = [&] {
        QFile::remove(QString::fromStdString(out + "/clip.mp4"));
        for (const std::string& line : bare) {
          const Cost one = RunChild({"/bin/sh", "-c", "exec " + line});
          b.Wall += one.Wall;
          b.Cpu += one.Cpu;
          b.Code = one.Code;
        }
      };
      if (round % 2 == 0)
        runCli(), runBare();
      else
        runBare(), runCli();
      if (c.Code != 0 || b.Code != 0) {
        state.SkipWithError("a run failed");
        return;
      }
      cliWall.push_back(c.Wall - pauses);
      cliCpu.push_back(c.Cpu);
      bareWall.push_back(b.Wall);
      bareCpu.push_back(b.Cpu);
      wallRatio.push_back(cliWall.back() / b.Wall);
      cpuRatio.push_back(c.Cpu / b.Cpu);
    }
  }
  auto [wallLow, wallHigh] = std::minmax_element(wallRatio.begin(), wallRatio.end());
  auto [cpuLow, cpuHigh] = std::minmax_element(cpuRatio.begin(), cpuRatio.end());
  state.counters["cli_wall_s"] = Median(cliWall);
  state.counters["bare_wall_s"] = Median(bareWall);
  state.counters["cli_cpu_s"] = Median(cliCpu);
  state.counters["bare_cpu_s"] = Median(bareCpu);
  state.counters["pauses_s"] = pauses;
  state.counters["wall_ratio"] = Median(wallRatio);
  state.counters["wall_ratio_lo"] = *wallLow;
  state.counters["wall_ratio_hi"] = *wallHigh;
  state.counters["cpu_ratio"] = Median(cpuRatio);
  state.counters["cpu_ratio_lo"] = *cpuLow;
  state.counters["cpu_ratio_hi"] = *cpuHigh;
  state.counters["wall_ratio_of_medians"] = Median(cliWall) / Median(bareWall);
  state.counters["cpu_ratio_of_medians"] = Median(cliCpu) / Median(bareCpu);
  state.SetLabel(passes == 1 ? "one pass" : "two passes");
}
BENCHMARK(BM_CliAgainstBareFfmpeg)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarnick

TARNICK_BENCHMARK_MAIN_QT()
