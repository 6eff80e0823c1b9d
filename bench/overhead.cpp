// The window's batch and tarnick-cli against the very ffmpeg lines they
// run, run bare one after another (thumbnail lines included): what the
// program adds to the encoder in wall time and CPU. TARNICK_BENCH_CLIPS
// clips (default 10) of TARNICK_BENCH_SECONDS seconds (default 8) of
// 640x480, the first preset of profile.txt, one and two passes, the side
// thumbnail on and off. TARNICK_BENCH_RUNS rounds (default 3); in each the
// bare lines and the program run one right after the other, the one that
// goes first changing every round, and the ratios are taken per round
// (both saw the same machine); their median is reported with the lowest
// and highest. The window runs offscreen in this process (its CPU is this
// process's own plus its children's); the command line is a child
// (TARNICK_BENCH_CLI names another build of it, an earlier one say).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include "BenchQtMain.h"
#include "app/BatchDriver.h"
#include "bench/ChildRun.h"
#include "engine/Preset.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/TextFile.h"
#include "tests/app/BatchWait.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

using namespace bench;
namespace fs = std::filesystem;

double OwnCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The clips, made once for every benchmark of the program.
struct Clips {
  QTemporaryDir Dir;
  std::vector<std::string> Paths;
  bool Made = false;
  Clips() {
    const int count = EnvInt("TARNICK_BENCH_CLIPS", 10);
    const int seconds = EnvInt("TARNICK_BENCH_SECONDS", 8);
    Made = Dir.isValid();
    for (int i = 0; Made && i < count; ++i) {
      Paths.push_back(Dir.filePath(QString("clip %1.avi").arg(i)).toStdString());
      Made = MakeClip(Paths.back(), seconds, "640x480");
    }
  }
};

Clips& TheClips() {
  static Clips clips;
  return clips;
}

ConversionSettings FirstPreset() {
  ConversionSettings s;
  const auto lines = ReadTextFileLines(std::string(TARNICK_BIN_DIR) + "/profile.txt");
  if (!lines.empty()) s = ApplyPreset(Preset::FromLine(lines.front()), s).Settings;
  return s;
}

struct Config {
  bool TwoPass;
  bool Thumbnail;
};

// The lines a batch runs, in its order, built as the program builds them:
// for each pass the preview (the window only), the side thumbnail and the
// conversion.
std::vector<std::vector<std::string>> BareLines(const ConversionSettings& s,
                                                const std::vector<std::string>& sources,
                                                const std::string& scratch, bool preview,
                                                const std::string& passLogPrefix) {
  const std::string encoder = LocateEncoder("").Path;
  const EncoderList& encoders = ProbeEncoders(encoder);
  FileOps files;
  const BatchPlan plan = MakeBatchPlan(sources, s, scratch, files, PathStyle::Posix);
  std::vector<std::vector<std::string>> lines;
  auto add = [&](const EncoderRun& run) {
    std::vector<std::string> line{encoder};
    for (auto& a : BuildEncoderArguments(run, encoders, RunPlaces{passLogPrefix, ""}))
      line.push_back(std::move(a));
    lines.push_back(std::move(line));
  };
  for (const PlannedPass& pass : plan.Passes) {
    if (preview) add(RunOf(plan, pass, EncoderRunKind::PreviewThumbnail));
    if (!pass.SideThumbnail.empty()) add(RunOf(plan, pass, EncoderRunKind::SideThumbnail));
    add(RunOf(plan, pass, EncoderRunKind::Conversion));
  }
  return lines;
}

Cost RunBare(const std::vector<std::vector<std::string>>& lines) {
  Cost all;
  all.Code = 0;
  for (const auto& line : lines) {
    const Cost c = RunChild(line);
    all.Wall += c.Wall;
    all.Cpu += c.Cpu;
    if (c.Code != 0) all.Code = c.Code;
  }
  return all;
}

// A fresh output folder: the program numbers around files that are there.
std::string Fresh(const QTemporaryDir& work, const char* name) {
  const std::string out = work.filePath(name).toStdString();
  fs::remove_all(out);
  fs::create_directories(out);
  return out;
}

Cost RunWindow(const ConversionSettings& s, const std::vector<std::string>& sources) {
  TBatchDriver driver;
  DialogRecorder dialogs;  // a failure's box must not wait for a click
  BatchRequest request{sources, s, ""};
  const double own = OwnCpu(), children = ChildrenCpu();
  const auto start = std::chrono::steady_clock::now();
  const BatchResult r = apptest::RunBatch(driver, request, 3600 * 1000);
  Cost c;
  c.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.Own = OwnCpu() - own;
  c.Cpu = c.Own + (ChildrenCpu() - children);
  c.Code = r.End == BatchEnd::Completed && !r.AnyPassFailed ? 0 : 1;
  return c;
}

// The ratios' medians with their lowest and highest; `own` is the
// program's own CPU (its encoders left out) against the bare lines' CPU,
// the part of the CPU ratio that is the program and not its encoders.
void Report(benchmark::State& state, const std::vector<double>& wall,
            const std::vector<double>& cpu, const std::vector<double>& own, double bareWall) {
  state.counters["wall_ratio"] = Median(wall);
  state.counters["wall_ratio_min"] = *std::min_element(wall.begin(), wall.end());
  state.counters["wall_ratio_max"] = *std::max_element(wall.begin(), wall.end());
  state.counters["cpu_ratio"] = Median(cpu);
  state.counters["cpu_ratio_min"] = *std::min_element(cpu.begin(), cpu.end());
  state.counters["cpu_ratio_max"] = *std::max_element(cpu.begin(), cpu.end());
  state.counters["own_cpu_share"] = Median(own);
  state.counters["bare_wall_s"] = bareWall;
}

// range(0): 1 or 2 passes; range(1): side thumbnail off (0) or on (1);
// range(2): the window (0) or the command line (1).
void BM_BatchAgainstBareLines(benchmark::State& state) {
  Clips& clips = TheClips();
  if (!clips.Made) {
    state.SkipWithError("the clips could not be made (is ffmpeg installed?)");
    return;
  }
  const Config config{state.range(0) == 2, state.range(1) == 1};
  const bool cli = state.range(2) == 1;
  ConversionSettings s = FirstPreset();
  s.TwoPass = config.TwoPass;
  s.SideThumbnail = config.Thumbnail;
  QTemporaryDir work;
  const std::string scratch = work.filePath("scratch").toStdString();
  fs::create_directories(scratch);
  const std::string settingsFile = work.filePath("Tarnick.ini").toStdString();
  std::ofstream(settingsFile).close();
  const std::string passLogs = work.filePath("passlogs").toStdString();
  fs::create_directories(passLogs);

  std::vector<double> wall, cpu, own;
  double bareWall = 0;
  int round = 0;
  for (auto _ : state) {
    for (int r = 0; r < EnvInt("TARNICK_BENCH_RUNS", 3); ++r, ++round) {
      Cost bare, program;
      auto runBare = [&] {
        s.OutputFolder = Fresh(work, "bare");
        bare = RunBare(BareLines(s, clips.Paths, scratch, !cli, passLogs + "/pass"));
      };
      auto runProgram = [&] {
        s.OutputFolder = Fresh(work, "program");
        if (cli) {
          const char* other = std::getenv("TARNICK_BENCH_CLI");
          std::vector<std::string> args{other && *other ? other : Cli,
                                        "--settings",
                                        settingsFile,
                                        "--preset",
                                        "1",
                                        "--output",
                                        s.OutputFolder,
                                        "--jobs",
                                        "1",
                                        "-q"};
          if (config.TwoPass) args.push_back("--two-pass");
          if (!config.Thumbnail) args.push_back("--no-thumbnail");
          args.insert(args.end(), clips.Paths.begin(), clips.Paths.end());
          program = RunChild(args);
        } else {
          program = RunWindow(s, clips.Paths);
        }
      };
      if (round % 2 == 0) {
        runBare();
        runProgram();
      } else {
        runProgram();
        runBare();
      }
      if (bare.Code != 0 || program.Code != 0 || bare.Wall <= 0) {
        state.SkipWithError("a run failed: nothing comparable was measured");
        return;
      }
      // Both made every output.
      for (const char* folder : {"bare", "program"})
        if (std::distance(fs::directory_iterator(work.filePath(folder).toStdString()),
                          fs::directory_iterator{}) <
            static_cast<long>(clips.Paths.size() * (config.Thumbnail ? 2 : 1))) {
          state.SkipWithError("outputs missing: nothing comparable was measured");
          return;
        }
      wall.push_back(program.Wall / bare.Wall);
      cpu.push_back(program.Cpu / bare.Cpu);
      own.push_back(program.Own / bare.Cpu);
      bareWall += bare.Wall;
    }
  }
  Report(state, wall, cpu, own, bareWall / static_cast<double>(wall.size()));
  state.SetLabel(std::string(cli ? "tarnick-cli" : "window") +
                 (config.TwoPass ? " 2 passes" : " 1 pass") +
                 (config.Thumbnail ? ", thumbnail" : ""));
}
BENCHMARK(BM_BatchAgainstBareLines)
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarnick

TARNICK_BENCHMARK_MAIN_WIDGETS()
