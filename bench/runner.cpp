// What the batch costs on its own, beside the encoder, how much CPU the
// program uses while it waits for a long encode, and how soon a run's end
// is heard once its encoder has ended.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "BenchQtMain.h"
#include "ChildRun.h"
#include "engine/BatchJob.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "tests/support/FakeEncoder.h"
#include "tests/support/NoFileOps.h"
#include "tests/support/RealBatch.h"

namespace tarnick {
namespace {

// An encoder that takes no time: each run ends on the next turn of the
// event loop, so what is left is the job's own work.
struct InstantRunner : IEncoderRunner {
  struct Process : IEncoderProcess {
    std::vector<std::string> line{"ffmpeg"};
    bool Terminate() override { return false; }
    bool Running() const override { return false; }
    const std::vector<std::string>& CommandLine() const override { return line; }
  };
  std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks calls) override {
    benchmark::DoNotOptimize(run.Output.data());
    QTimer::singleShot(0, [ended = calls.Ended] { ended(RunOutcome{true, true, 0}); });
    return std::make_unique<Process>();
  }
  std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                         std::function<void(const SourceProbe&)> done) override {
    benchmark::DoNotOptimize(source.data());
    QTimer::singleShot(0, [done] {
      SourceProbe p;
      p.Verdict = ProbeVerdict::Video;
      p.VideoStream = 0;
      done(p);
    });
    return std::make_unique<Process>();
  }
  std::string EncoderSearchText() const override { return ""; }
};

struct AlwaysThere : FileOps {
  bool Exists(const std::string&) const override { return true; }
  bool IsCompleteMp4(const std::string&) const override { return true; }
};

// Runs one plan to its end on the event loop; the passes that ran.
int RunPlan(const BatchPlan& plan, IEncoderRunner& runner, IFileOps& files) {
  struct End : IBatchEvents {
    QEventLoop loop;
    void BatchEnded(const BatchResult&) override { loop.quit(); }
  } end;
  QtTimers timers;
  PlanQueue queue(plan);
  BatchJob job(queue, runner, timers, files, end);
  job.Start();
  if (job.Running()) end.loop.exec();
  return job.Result().PassesRun;
}

// Sources that exist, so that every pass runs.
std::vector<std::string> MakeSources(const QTemporaryDir& dir, int files) {
  QDir(dir.path()).mkpath("in");
  std::vector<std::string> sources;
  for (int i = 0; i < files; ++i) {
    const QString path = dir.filePath(QString("in/clip %1.avi").arg(i));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("source") != 6) return {};
    sources.push_back(path.toStdString());
  }
  return sources;
}

// Runs the plan once per round; a round that ran fewer passes than its plan
// (a source refused, a run failed) stops the benchmark, as its time would
// not be that of the passes counted.
void RunRounds(benchmark::State& state, const std::function<BatchPlan()>& makePlan,
               IEncoderRunner& runner, IFileOps& files) {
  int passes = 0;
  for (auto _ : state) {
    const BatchPlan plan = makePlan();
    const int planned = static_cast<int>(plan.Passes.size());
    const int ran = RunPlan(plan, runner, files);
    passes += ran;
    if (planned == 0 || ran != planned) {
      state.SkipWithError("a round ran fewer passes than planned: nothing comparable was measured");
      break;
    }
  }
  state.SetItemsProcessed(passes);
  state.counters["s_per_pass"] = benchmark::Counter(
      static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Plan, job and real file operations, encoder replaced by nothing.
void BM_RunnerOwnCostPerPass(benchmark::State& state) {
  QTemporaryDir dir;
  ConversionSettings s;
  s.OutputFolder = dir.filePath("out").toStdString();
  s.TwoPass = state.range(0) == 2;
  s.SideThumbnail = false;
  const std::vector<std::string> sources = MakeSources(dir, 50);
  if (sources.empty()) {
    state.SkipWithError("the sources could not be made");
    return;
  }
  InstantRunner runner;
  AlwaysThere files;
  RunRounds(
      state,
      [&] { return MakeBatchPlan(sources, s, dir.path().toStdString(), files, PathStyle::Posix); },
      runner, files);
}
BENCHMARK(BM_RunnerOwnCostPerPass)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same with real child processes: the fake encoder for every thumbnail
// and conversion run. Includes starting three processes per pass.
void BM_RunnerWithProcessesPerPass(benchmark::State& state) {
  testsupport::FakeEncoderFolder f;
  ConversionSettings s;
  s.OutputFolder = f.Path("out");
  std::vector<std::string> sources;
  for (int i = 0; i < 10; ++i) sources.push_back(f.MakeFile("clip" + std::to_string(i) + ".avi"));
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  FileOps files;
  RunRounds(
      state, [&] { return MakeBatchPlan(sources, s, f.Folder(), files, PathStyle::Posix); }, runner,
      files);
}
BENCHMARK(BM_RunnerWithProcessesPerPass)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Sources that all exist, without a disk: only the plan's naming is measured.
struct ListedFiles : testsupport::NoFileOps {
  bool IsCompleteMp4(const std::string&) const override { return true; }
  FileIdentity Identify(const std::string& path) const override {
    FileIdentity id;
    id.Path = path;
    if (path.rfind("/in/", 0) == 0) {
      id.Kind = FileKind::Regular;
      id.Inode = std::hash<std::string>()(path);
    }
    return id;
  }
};

// Output names of a batch of many equal names: `range(0)` files in folders
// of 100 files each, the same 100 names in every folder, so each name is
// numbered once per folder ("clip 7 (1000).mp4"). The time grows with the
// number of files, not with its square.
void BM_OutputNamesOfManyEqualNames(benchmark::State& state) {
  ConversionSettings s;
  s.OutputFolder = "/out";
  s.SideThumbnail = false;
  const int files = static_cast<int>(state.range(0));
  std::vector<std::string> sources;
  for (int folder = 0; folder < files / 100; ++folder)
    for (int name = 0; name < 100; ++name)
      sources.push_back("/in/f" + std::to_string(folder) + "/clip " + std::to_string(name) +
                        ".avi");
  ListedFiles listed;
  for (auto _ : state) {
    const BatchPlan plan = MakeBatchPlan(sources, s, "/opt/tarnick", listed, PathStyle::Posix);
    if (plan.Passes.size() != sources.size()) state.SkipWithError("passes missing from the plan");
    benchmark::DoNotOptimize(plan.Passes.back().Output);
  }
  state.counters["files"] = files;
  state.counters["folders"] = files / 100;
}
BENCHMARK(BM_OutputNamesOfManyEqualNames)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The waiting program's own CPU time while a 10-second encode runs.
void BM_WaitingCpuDuringTenSecondEncode(benchmark::State& state) {
  testsupport::FakeEncoderFolder f;
  testsupport::ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "10000");
  const std::string source = f.MakeFile("clip.avi");
  EncoderRunner runner(f.Folder(), f.Path("stderr.log"));
  ConversionSettings s;
  s.OutputFolder = f.Folder();
  const EncoderRun run = testsupport::ConversionRun(source, f.Path("o.mp4"), s);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    double before = CpuSeconds();
    const testsupport::RunResult r = testsupport::RunAndWait(runner, run);
    cpu += CpuSeconds() - before;
    if (!r.Ended || r.Outcome.ExitCode != 0 || !QFile::exists(QString::fromStdString(run.Output))) {
      state.SkipWithError("the encode did not run to its end");
      break;
    }
    wall += static_cast<double>(t.elapsed()) / 1000.0;
  }
  state.counters["cpu_s"] = cpu;
  state.counters["wall_s"] = wall;
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_WaitingCpuDuringTenSecondEncode)->Unit(benchmark::kSecond)->Iterations(1);

// How late a conversion run's end is heard after its encoder ended: each
// round runs a small encoder bare (a QProcess waited on its end alone,
// standard error read at the end) and through the runner, in turn; the
// median of the differences is what the runner adds. The encoder exits at once, or
// after 100 ms with its standard error open and silent, or after 100 ms
// with it closed.
void BM_RunReturnsWhenTheEncoderEnds(benchmark::State& state) {
  static const char* const modes[] = {"at-once", "silent", "closed"};
  const char* mode = modes[state.range(0)];
  QTemporaryDir dir;
  const std::string encoder = dir.filePath("ffmpeg").toStdString();
  {
    QFile f(QString::fromStdString(encoder));
    f.open(QIODevice::WriteOnly);
    f.write(
        "#!/bin/sh\n"
        "case \"$TARNICK_BENCH_END\" in\n"
        "  silent) sleep 0.1 ;;\n"
        "  closed) exec 2>&-; sleep 0.1 ;;\n"
        "esac\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  testsupport::ScopedEnv end("TARNICK_BENCH_END", mode);
  EncoderRunner runner(dir.path().toStdString(), dir.filePath("stderr.log").toStdString());
  ConversionSettings s;
  s.OutputFolder = dir.path().toStdString();
  const EncoderRun run = testsupport::ConversionRun(dir.filePath("in.avi").toStdString(),
                                                    dir.filePath("out.mp4").toStdString(), s);
  testsupport::RunAndWait(runner, run);  // the encoder list is asked once, here
  std::vector<double> late, bare;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    {
      QProcess p;
      p.setStandardInputFile(QProcess::nullDevice());
      p.setStandardOutputFile(QProcess::nullDevice());
      p.start(QString::fromStdString(encoder), {});
      p.waitForFinished(-1);
      benchmark::DoNotOptimize(p.readAllStandardError());
    }
    const double alone = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    const testsupport::RunResult r = testsupport::RunAndWait(runner, run);
    if (!r.Ended) {
      state.SkipWithError("the run's end was never heard");
      break;
    }
    const double through = static_cast<double>(t.nsecsElapsed()) / 1e6;
    bare.push_back(alone);
    late.push_back(through - alone);
  }
  std::sort(late.begin(), late.end());
  state.counters["bare_ms"] = bench::Median(bare);
  state.counters["late_ms_median"] = bench::Median(late);
  state.counters["late_ms_max"] = late.back();
  state.SetLabel(mode);
}
BENCHMARK(BM_RunReturnsWhenTheEncoderEnds)
    ->DenseRange(0, 2)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace tarnick

TARNICK_BENCHMARK_MAIN_QT()
