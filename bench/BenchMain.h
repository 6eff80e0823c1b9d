#pragma once
// The main of every benchmark program. A benchmark whose round did no work
// (nothing converted, no pass run, no path taken) says so with
// state.SkipWithError; any such row makes the program exit with 1, so a
// figure of nothing never passes for a measurement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace tarnick::bench {

// Shows the rows as the chosen format does and counts the failed ones.
class FailureCountingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit FailureCountingReporter(benchmark::BenchmarkReporter* shown) : shown_(shown) {}
  bool ReportContext(const Context& context) override { return shown_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.error_occurred) ++failed_;
    shown_->ReportRuns(runs);
  }
  void Finalize() override { shown_->Finalize(); }
  int Failed() const { return failed_; }

 private:
  benchmark::BenchmarkReporter* shown_;
  int failed_ = 0;
};

inline int RunBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailureCountingReporter reporter(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.Failed() > 0) {
    std::fprintf(stderr, "%d benchmark row(s) measured nothing\n", reporter.Failed());
    return 1;
  }
  return 0;
}

}  // namespace tarnick::bench

#define TARNICK_BENCHMARK_MAIN()                        \
  int main(int argc, char** argv) {                     \
    return ::tarnick::bench::RunBenchmarks(argc, argv); \
  }
