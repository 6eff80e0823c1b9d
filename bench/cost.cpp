// tarnick-cli against the same ffmpeg line run bare, side by side in one
// process tree: one clip (30 s of 640x480 unless TARNICK_BENCH_SECONDS says
// otherwise) made in a private folder, one and two passes, no thumbnails.
// TARNICK_BENCH_RUNS rounds (default 9, at least 5), each running both, one
// right after the other, the one that goes first changing every round, so a
// load that comes and goes falls on both alike. The ratios are taken per
// round (the two runs of a round saw the same machine) and their median is
// printed, with the lowest and highest, beside the ratio of the medians. CPU from
// RUSAGE_CHILDREN. (bench_overhead weighs whole batches with thumbnails.)
//
// On a shared machine two runs of the same encode differ by more than the
// few per cent sought, so the cost is also weighed by its parts, each of
// which does not vary with the encoder: the command line's own CPU in the
// real runs (its process alone, read before it is reaped); its fixed wall
// time (start, planning, the end of each run noticed, the output checked)
// from TARNICK_BENCH_FIXED_RUNS pairs (default 21, at least 5) with an
// encoder that ends at once (the test fake, whose probe ends at once too)
// against the same fake run bare, the order changing every pair; and the
// source probe it runs before the encode (the real ffprobe, once per file),
// timed alone (`probe_wall_s`, `probe_cpu_s`) beside the fake's. The
// `_by_parts` ratios add all of these to the bare encode's median: the
// real probe's CPU, and its wall time in place of the fake's; the command
// line's CPU (one clock tick added, as the kernel cuts it down to whole
// ticks) during the real encode beyond the fixed rounds is counted as if it
// all held the encoder up.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "BenchQtMain.h"
#include "bench/ChildRun.h"
#include "platform/EncoderRunner.h"
#include "platform/SourceProber.h"

namespace tarnick {
namespace {

using namespace bench;

// What a shell command prints, cut at every `end` byte.
std::vector<std::string> OutputParts(const std::string& command, char end) {
  std::vector<std::string> parts;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return parts;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  for (std::size_t start = 0, at; (at = text.find(end, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  return parts;
}

std::string ShellWord(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The words of a shell-quoted line, as the shell splits them, so the bare
// runs start the encoder itself and pay for no shell.
std::vector<std::string> ShellWords(const std::string& line) {
  return OutputParts("set -- " + line + "; printf '%s\\0' \"$@\"", '\0');
}

struct BareLines {
  std::vector<std::vector<std::string>> Runs;
};

// The conversion lines of the command line's dry run, with `pathFirst` at
// the head of PATH, its private folders made real.
BareLines DryRunLines(const std::vector<std::string>& cli, const std::string& clip,
                      const std::string& pathFirst, const std::string& passDir) {
  std::string dry;
  if (!pathFirst.empty()) dry = "PATH=" + ShellWord(pathFirst) + ":\"$PATH\" ";
  for (const auto& a : cli) dry += ShellWord(a) + " ";
  dry += "--dry-run " + ShellWord(clip) + " 2>/dev/null";
  BareLines out;
  // The private folders the dry run names by their templates (the pass
  // statistics, the progress report) are one real folder here.
  std::vector<std::string> placeholders;
  for (const char* name : {PassLogFolderTemplate, ProgressFolderTemplate})
    placeholders.push_back(QDir(QDir::tempPath()).filePath(name).toStdString());
  for (std::string line : OutputParts(dry, '\n')) {
    // Only the conversions: the runs here make no thumbnail.
    if (line.find("image2") != std::string::npos) continue;
    for (const std::string& placeholder : placeholders)
      for (std::size_t at; (at = line.find(placeholder)) != std::string::npos;)
        line.replace(at, placeholder.size(), passDir);
    out.Runs.push_back(ShellWords(line));
  }
  return out;
}

Cost RunBare(const BareLines& lines) {
  Cost b;
  for (const auto& run : lines.Runs) {
    const Cost one = RunChild(run);
    b.Wall += one.Wall;
    b.Cpu += one.Cpu;
    b.Code = one.Code;
    if (b.Code != 0) break;
  }
  return b;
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
  const BareLines bare = DryRunLines(cli, clip, "", passDir.path().toStdString());
  const std::string fakeFirst = TARNICK_TEST_BIN_DIR;
  const BareLines instant = DryRunLines(cli, clip, fakeFirst, passDir.path().toStdString());
  if (static_cast<int>(bare.Runs.size()) != passes || instant.Runs.size() != bare.Runs.size()) {
    state.SkipWithError("the dry run did not give the conversion lines");
    return;
  }
  cli.push_back(clip);
  QDir().mkpath(QString::fromStdString(out));
  const std::string outFile = out + "/clip.mp4";

  // The command line's fixed cost, with an encoder that ends at once.
  const std::string fakePath = "PATH=" + fakeFirst + ":" + std::getenv("PATH");
  std::vector<double> fixedWall, fixedOwn;
  const int fixedPairs = std::max(5, EnvInt("TARNICK_BENCH_FIXED_RUNS", 21));
  for (int round = 0; round < fixedPairs; ++round) {
    Cost c, b;
    bool converted = false;
    auto runCli = [&] {
      QFile::remove(QString::fromStdString(outFile));
      c = RunChild(cli, {fakePath});
      converted = QFile::exists(QString::fromStdString(outFile));
      QFile::remove(QString::fromStdString(outFile));
    };
    auto runBare = [&] { b = RunBare(instant); };
    if (round % 2 == 0)
      runCli(), runBare();
    else
      runBare(), runCli();
    if (c.Code != 0 || b.Code != 0 || !converted) {
      state.SkipWithError("a run with the instant encoder failed");
      return;
    }
    fixedWall.push_back(c.Wall - b.Wall);
    fixedOwn.push_back(c.Own);
  }

  // The probe the real runs make, and the fake's the fixed rounds made,
  // alone, alternated.
  std::vector<std::string> probe{LocateProbe(std::string())};
  std::vector<std::string> fakeProbe{fakeFirst + "/ffprobe"};
  for (auto& a : ProbeArguments(clip)) probe.push_back(a), fakeProbe.push_back(a);
  std::vector<double> probeWall, probeCpu, fakeProbeWall;
  for (int round = 0; round < fixedPairs; ++round) {
    Cost p, f;
    if (round % 2 == 0)
      p = RunChild(probe), f = RunChild(fakeProbe);
    else
      f = RunChild(fakeProbe), p = RunChild(probe);
    if (p.Code != 0 || f.Code != 0) {
      state.SkipWithError("ffprobe could not read the clip");
      return;
    }
    probeWall.push_back(p.Wall);
    probeCpu.push_back(p.Cpu);
    fakeProbeWall.push_back(f.Wall);
  }

  std::vector<double> cliWall, cliCpu, cliOwn, bareWall, bareCpu, wallRatio, cpuRatio;
  for (auto _ : state) {
    for (int round = 0; round < std::max(5, EnvInt("TARNICK_BENCH_RUNS", 9)); ++round) {
      Cost c, b;
      bool converted = false;
      auto runCli = [&] {
        QFile::remove(QString::fromStdString(outFile));
        c = RunChild(cli);
        converted = QFileInfo(QString::fromStdString(outFile)).size() > 0;
      };
      auto runBare = [&] {
        QFile::remove(QString::fromStdString(outFile));
        b = RunBare(bare);
      };
      if (round % 2 == 0)
        runCli(), runBare();
      else
        runBare(), runCli();
      if (c.Code != 0 || b.Code != 0 || !converted) {
        state.SkipWithError("a run failed or converted nothing");
        return;
      }
      cliWall.push_back(c.Wall);
      cliCpu.push_back(c.Cpu);
      cliOwn.push_back(c.Own);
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
  state.counters["wall_ratio"] = Median(wallRatio);
  state.counters["wall_ratio_lo"] = *wallLow;
  state.counters["wall_ratio_hi"] = *wallHigh;
  state.counters["cpu_ratio"] = Median(cpuRatio);
  state.counters["cpu_ratio_lo"] = *cpuLow;
  state.counters["cpu_ratio_hi"] = *cpuHigh;
  state.counters["wall_ratio_of_medians"] = Median(cliWall) / Median(bareWall);
  state.counters["cpu_ratio_of_medians"] = Median(cliCpu) / Median(bareCpu);
  const double fixed = Median(fixedWall);
  // Counted in whole ticks, cut down: one more tick is the bound.
  const double own = Median(cliOwn) + TickSeconds();
  // The real probe in place of the fake's, which the fixed rounds ran.
  const double probeExtra = std::max(0.0, Median(probeWall) - Median(fakeProbeWall));
  const double wallByParts = fixed + probeExtra + std::max(0.0, own - Median(fixedOwn));
  state.counters["cli_own_cpu_s"] = Median(cliOwn);
  state.counters["fixed_wall_s"] = fixed;
  state.counters["fixed_wall_min_s"] = *std::min_element(fixedWall.begin(), fixedWall.end());
  state.counters["fixed_own_cpu_s"] = Median(fixedOwn);
  state.counters["probe_wall_s"] = Median(probeWall);
  state.counters["probe_cpu_s"] = Median(probeCpu);
  state.counters["fake_probe_wall_s"] = Median(fakeProbeWall);
  state.counters["cpu_ratio_by_parts"] =
      (Median(bareCpu) + own + Median(probeCpu)) / Median(bareCpu);
  state.counters["wall_ratio_by_parts"] = (Median(bareWall) + wallByParts) / Median(bareWall);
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
