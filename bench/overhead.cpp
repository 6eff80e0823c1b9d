// The window's batch and tarnick-cli against the very ffmpeg lines they
// ran, run bare one after another (thumbnail lines included): what the
// program adds to the encoder in wall time and CPU, its source probes
// included. The lines are the program's own: for each setting it runs once
// untimed with a recording stand-in as its encoder (an ffmpeg and ffprobe
// that note their arguments and pass them on to the real ones), and the
// conversion and thumbnail lines it noted are the bare runs (its encoder
// list and its probes are not: they are what the program adds). Their
// private folders (two-pass statistics, progress reports) are made again
// for the bare runs. TARNICK_BENCH_CLIPS clips (default 4) of
// TARNICK_BENCH_SECONDS seconds (default 4) of 640x480, the first preset of
// profile.txt, one and two passes, the side thumbnail on and off.
// TARNICK_BENCH_RUNS pairs (default and least 5); in each the bare lines and
// the program run one right after the other, the one that goes first
// changing every pair, and the ratios are taken per pair (both saw the same
// machine); their median is reported with the lowest and highest. The
// window runs offscreen in this process (its CPU is this process's own
// plus its children's); the command line is a child (TARNICK_BENCH_CLI
// names another build of it, an earlier one say).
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
#include "platform/EncoderLocator.h"
#include "platform/SourceProber.h"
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
    const int count = EnvInt("TARNICK_BENCH_CLIPS", 4);
    const int seconds = EnvInt("TARNICK_BENCH_SECONDS", 4);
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

// An encoder folder whose ffmpeg and ffprobe note each run's arguments in
// `log` (a record per run: its kind, then each argument after a 0x1F, then
// 0x1E) and run the real ones.
std::string Recorder(const fs::path& folder, const std::string& log) {
  fs::create_directories(folder);
  const std::string encoder = LocateEncoder("").Path;
  const std::string programs[][2] = {{"ffmpeg", encoder}, {"ffprobe", LocateProbe(encoder)}};
  for (const auto& [name, real] : programs) {
    std::ofstream script(folder / name);
    // The record is written whole, in one write: runs that start together
    // must not mix their words.
    script << "#!/bin/sh\nus=$(printf '\\037')\nr=" << name
           << "\nfor a in \"$@\"; do r=\"$r$us$a\"; done\nprintf '%s\\036' \"$r\" >> '" << log
           << "'\nexec '" << real << "' \"$@\"\n";
    script.close();
    fs::permissions(folder / name, fs::perms::owner_all);
  }
  return folder.string();
}

// The ffmpeg lines of a recording, in the order they ran, the encoder list
// left out; each starts with the real encoder.
std::vector<std::vector<std::string>> RecordedLines(const std::string& log) {
  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string encoder = LocateEncoder("").Path;
  std::vector<std::vector<std::string>> lines;
  for (std::size_t at = 0, end; (end = text.find('\x1e', at)) != std::string::npos; at = end + 1) {
    std::vector<std::string> words;
    for (std::size_t w = at, e; w <= end; w = e + 1) {
      e = std::min(text.find('\x1f', w), end);
      words.push_back(text.substr(w, e - w));
    }
    if (words.front() != "ffmpeg" ||
        std::find(words.begin(), words.end(), "-encoders") != words.end())
      continue;
    words.front() = encoder;
    lines.push_back(std::move(words));
  }
  return lines;
}

// The lines run bare, one after another. The folders their files go into
// are made first (the program's private ones were removed when it ended),
// and those made here are removed after.
Cost RunBare(const std::vector<std::vector<std::string>>& lines) {
  std::vector<fs::path> made;
  for (const auto& line : lines)
    for (const std::string& word : line) {
      if (word.empty() || word[0] != '/') continue;
      fs::path folder = fs::path(word).parent_path();
      while (!fs::exists(folder.parent_path())) folder = folder.parent_path();
      if (!fs::exists(folder) && fs::create_directories(fs::path(word).parent_path()))
        made.push_back(folder);
    }
  Cost all;
  all.Code = 0;
  for (const auto& line : lines) {
    const Cost c = RunChild(line);
    all.Wall += c.Wall;
    all.Cpu += c.Cpu;
    if (c.Code != 0 && all.Code == 0) {
      all.Code = c.Code;
      std::fprintf(stderr, "bare line failed with %d:", c.Code);
      for (const std::string& word : line) std::fprintf(stderr, " %s", word.c_str());
      std::fprintf(stderr, "\n");
    }
  }
  for (const fs::path& folder : made) fs::remove_all(folder);
  return all;
}

// A fresh output folder: the program numbers around files that are there.
std::string Fresh(const QTemporaryDir& work, const char* name) {
  const std::string out = work.filePath(name).toStdString();
  fs::remove_all(out);
  fs::create_directories(out);
  return out;
}

Cost RunWindow(const ConversionSettings& s, const std::vector<std::string>& sources,
               const std::string& encoderFolder = "") {
  TBatchDriver driver;
  DialogRecorder dialogs;  // a failure's box must not wait for a click
  BatchRequest request{sources, s, encoderFolder};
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
  const std::string settingsFile = work.filePath("Tarnick.ini").toStdString();
  std::ofstream(settingsFile).close();
  // The program's own run, by the CLI (PATH first) or the window (its
  // encoder folder), into `out`.
  auto runProgram = [&](const std::string& out, const std::string& encoderFolder) {
    s.OutputFolder = out;
    if (!cli) return RunWindow(s, clips.Paths, encoderFolder);
    const char* other = std::getenv("TARNICK_BENCH_CLI");
    std::vector<std::string> args{other && *other ? other : Cli,
                                  "--settings",
                                  settingsFile,
                                  "--preset",
                                  "1",
                                  "--output",
                                  out,
                                  "--jobs",
                                  "1",
                                  "-q"};
    if (config.TwoPass) args.push_back("--two-pass");
    if (!config.Thumbnail) args.push_back("--no-thumbnail");
    args.insert(args.end(), clips.Paths.begin(), clips.Paths.end());
    std::vector<std::string> environment;
    if (!encoderFolder.empty())
      environment.push_back("PATH=" + encoderFolder + ":" + std::getenv("PATH"));
    return RunChild(args, environment);
  };
  // The lines, as the program runs them for this setting.
  const std::string log = work.filePath("lines.log").toStdString();
  const std::string recorded = Fresh(work, "recorded");
  if (runProgram(recorded, Recorder(work.filePath("recorder").toStdString(), log)).Code != 0) {
    state.SkipWithError("the recorded run failed");
    return;
  }
  const std::vector<std::vector<std::string>> lines = RecordedLines(log);
  const std::size_t outputs = clips.Paths.size() * (config.Thumbnail ? 2 : 1);
  if (lines.size() < clips.Paths.size() * (config.TwoPass ? 2 : 1)) {
    state.SkipWithError("the recording holds too few lines");
    return;
  }

  std::vector<double> wall, cpu, own;
  double bareWall = 0;
  int round = 0;
  const int pairs = std::max(5, EnvInt("TARNICK_BENCH_RUNS", 5));
  for (auto _ : state) {
    for (int r = 0; r < pairs; ++r, ++round) {
      Cost bare, program;
      // The recorded lines write where the recorded run wrote.
      auto runBare = [&] { Fresh(work, "recorded"), bare = RunBare(lines); };
      auto runReal = [&] { program = runProgram(Fresh(work, "program"), ""); };
      if (round % 2 == 0) {
        runBare();
        runReal();
      } else {
        runReal();
        runBare();
      }
      if (bare.Code != 0 || program.Code != 0 || bare.Wall <= 0) {
        const std::string why = "a run failed (bare lines " + std::to_string(bare.Code) +
                                ", program " + std::to_string(program.Code) +
                                "): nothing comparable was measured";
        state.SkipWithError(why.c_str());
        return;
      }
      // Both made every output.
      for (const char* folder : {"recorded", "program"})
        if (std::distance(fs::directory_iterator(work.filePath(folder).toStdString()),
                          fs::directory_iterator{}) < static_cast<long>(outputs)) {
          state.SkipWithError("outputs missing: nothing comparable was measured");
          return;
        }
      wall.push_back(program.Wall / bare.Wall);
      cpu.push_back(program.Cpu / bare.Cpu);
      own.push_back(program.Own / bare.Cpu);
      bareWall += bare.Wall;
    }
  }
  state.counters["bare_lines"] = static_cast<double>(lines.size());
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
