// A batch of short clips (phone clips are a few seconds long), converted
// by two builds of tarnick-cli side by side: TARNICK_BENCH_CLI_BEFORE (an
// earlier build) and this one. TARNICK_BENCH_CLIPS clips (default 12) of
// TARNICK_BENCH_SECONDS seconds (default 4) of 640x480 with sound, the
// first preset, one pass, no thumbnail. TARNICK_BENCH_RUNS pairs (default
// 5, at least 5), the build that goes first changing every pair; per build
// the minimum and median wall and CPU (the program and all its children,
// the probes included), and per pair the ratio after/before, whose
// minimum and median are printed. Without an earlier build only this one
// is timed.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "BenchTemp.h"
#include "bench/ChildRun.h"

namespace tarnick::bench {
namespace {

struct Build {
  std::string Name, Program;
  std::vector<double> Wall, Cpu;
};

int Main() {
  const std::filesystem::path& dir = RunFolder();
  const int clips = std::max(1, EnvInt("TARNICK_BENCH_CLIPS", 12));
  const int seconds = std::max(1, EnvInt("TARNICK_BENCH_SECONDS", 4));
  const int pairs = std::max(5, EnvInt("TARNICK_BENCH_RUNS", 5));
  std::vector<std::string> sources;
  for (int i = 0; i < clips; ++i) {
    sources.push_back((dir / ("clip " + std::to_string(i) + ".avi")).string());
    if (!MakeClip(sources.back(), seconds, "640x480")) {
      std::fprintf(stderr, "could not make %s\n", sources.back().c_str());
      return 1;
    }
  }
  std::ofstream(dir / "Tarnick.ini").flush();
  std::vector<Build> builds;
  if (const char* before = std::getenv("TARNICK_BENCH_CLI_BEFORE"); before && *before)
    builds.push_back({"before", before, {}, {}});
  builds.push_back({"this", Cli, {}, {}});

  for (int round = 0; round < pairs; ++round) {
    for (std::size_t k = 0; k < builds.size(); ++k) {
      Build& b = builds[(k + static_cast<std::size_t>(round)) % builds.size()];
      const std::filesystem::path out = dir / ("out-" + b.Name);
      std::filesystem::remove_all(out);
      std::vector<std::string> args{b.Program,
                                    "--settings",
                                    (dir / "Tarnick.ini").string(),
                                    "--profile",
                                    std::string(TARNICK_BIN_DIR) + "/profile.txt",
                                    "--preset",
                                    "1",
                                    "--one-pass",
                                    "--no-thumbnail",
                                    "-q",
                                    "-o",
                                    out.string()};
      args.insert(args.end(), sources.begin(), sources.end());
      const Cost c = RunChild(args);
      int made = 0;
      std::error_code error;
      for (const auto& e : std::filesystem::directory_iterator(out, error))
        made += e.path().extension() == ".mp4";
      if (c.Code != 0 || made != clips) {
        std::fprintf(stderr, "%s: exit %d, %d of %d converted\n", b.Name.c_str(), c.Code, made,
                     clips);
        return 1;
      }
      b.Wall.push_back(c.Wall);
      b.Cpu.push_back(c.Cpu);
    }
  }
  std::printf("%d clips of %d s, %d pairs\n", clips, seconds, pairs);
  for (const Build& b : builds)
    std::printf("%-7s wall min %.2f s median %.2f s   CPU min %.2f s median %.2f s\n",
                b.Name.c_str(), *std::min_element(b.Wall.begin(), b.Wall.end()), Median(b.Wall),
                *std::min_element(b.Cpu.begin(), b.Cpu.end()), Median(b.Cpu));
  if (builds.size() == 2) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < pairs; ++i) {
      wall.push_back(builds[1].Wall[i] / builds[0].Wall[i]);
      cpu.push_back(builds[1].Cpu[i] / builds[0].Cpu[i]);
    }
    std::printf("this/before per pair: wall min %.3f median %.3f   CPU min %.3f median %.3f\n",
                *std::min_element(wall.begin(), wall.end()), Median(wall),
                *std::min_element(cpu.begin(), cpu.end()), Median(cpu));
  }
  return 0;
}

}  // namespace
}  // namespace tarnick::bench

int main() {
  return tarnick::bench::Main();
}
