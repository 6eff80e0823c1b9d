#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BatchJob.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"

namespace tarnick::testsupport {

// Starts one run and lets the event loop turn until it has ended.
struct RunResult {
  RunOutcome Outcome;
  bool Ended = false;
  std::vector<RunProgress> Progress;
  std::vector<std::string> CommandLine;
};

inline RunResult RunAndWait(IEncoderRunner& runner, const EncoderRun& run,
                            const std::function<void(IEncoderProcess&)>& started = {},
                            int timeoutMs = 20000) {
  RunResult result;
  QEventLoop loop;
  IEncoderRunner::Callbacks calls;
  calls.Ended = [&](const RunOutcome& o) {
    result.Outcome = o;
    result.Ended = true;
    loop.quit();
  };
  calls.Progress = [&](const RunProgress& p) { result.Progress.push_back(p); };
  std::unique_ptr<IEncoderProcess> process = runner.Start(run, calls);
  result.CommandLine = process->CommandLine();
  if (started) started(*process);
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  if (!result.Ended) loop.exec();
  return result;
}

inline EncoderRun ConversionRun(const std::string& source, const std::string& output,
                                ConversionSettings settings = {}, int passes = 1, int pass = 1) {
  EncoderRun r;
  r.Kind = EncoderRunKind::Conversion;
  r.Source = source;
  r.Output = output;
  r.Settings = std::move(settings);
  r.Passes = passes;
  r.Pass = pass;
  return r;
}

// A whole batch on the real encoder runner, files and timers: the plan of
// the sources, one job, and the event loop turned until the batch ends.
class RealBatch : public IBatchEvents {
 public:
  std::vector<std::string> Sources;
  ConversionSettings Settings;
  std::string Scratch;        // where the preview goes
  std::string EncoderFolder;  // the fake encoder's folder
  std::string LogPath;
  // Called when a conversion has started (a cancel click, say), and with
  // each preview while it can be read.
  std::function<void(RealBatch&, const PlannedPass&)> OnConversionStarted;
  std::function<void(const std::string&)> OnPreview;

  std::vector<PassResult> Results;
  std::vector<std::string> Previews;
  std::vector<std::string> WorkFiles;  // what each conversion wrote
  std::unique_ptr<BatchJob> Job;
  FileOps Files;

  BatchResult Run(int timeoutMs = 60000) {
    ended_.reset();
    Results.clear();
    Previews.clear();
    WorkFiles.clear();
    EncoderRunner runner(EncoderFolder, LogPath.empty() ? EncoderFolder + "/stderr.log" : LogPath);
    QtTimers timers;
    PlanQueue queue(MakeBatchPlan(Sources, Settings, Scratch, Files, PathStyle::Posix));
    Job = std::make_unique<BatchJob>(queue, runner, timers, Files, *this);
    QEventLoop loop;
    loop_ = &loop;
    Job->Start();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!ended_ && Job->Running()) loop.exec();
    loop_ = nullptr;
    BatchResult r = ended_.value_or(Job->Result());
    Job.reset();
    return r;
  }

  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>&,
                         const std::string& workFile) override {
    WorkFiles.push_back(workFile);
    if (OnConversionStarted) OnConversionStarted(*this, pass);
  }
  void PreviewReady(const PlannedPass&, const std::string& path) override {
    Previews.push_back(path);
    if (OnPreview) OnPreview(path);
  }
  void PassEnded(const PlannedPass&, const PassResult& r) override { Results.push_back(r); }
  void BatchEnded(const BatchResult& r) override {
    ended_ = r;
    if (loop_) loop_->quit();
  }

 private:
  std::optional<BatchResult> ended_;
  QEventLoop* loop_ = nullptr;
};

}  // namespace tarnick::testsupport
