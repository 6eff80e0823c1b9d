#include "engine/BatchSession.h"

#include <algorithm>
#include <set>

namespace tarnick {

FileVerdict VerdictOf(const PassResult& r) {
  switch (r.End) {
    case PassEnd::Done:
      return r.Damage ? FileVerdict::Damaged : FileVerdict::Converted;
    case PassEnd::Cancelled:
      return FileVerdict::Cancelled;
    case PassEnd::Refused:
      return r.Refusal == PassRefusal::NoVideo ? FileVerdict::Skipped : FileVerdict::Refused;
    case PassEnd::Failed:
      break;
  }
  return FileVerdict::Failed;
}

bool SessionResult::Succeeded() const {
  if (!(End == BatchEnd::Completed || End == BatchEnd::NothingToDo) || Counts.Failed != 0 ||
      Counts.Refused != 0 || Counts.Cancelled != 0 || Counts.Missing != 0 || Counts.Damaged != 0)
    return false;
  return std::none_of(Files.begin(), Files.end(), [](const FileOutcome& f) {
    return f.Named && f.Verdict == FileVerdict::Skipped && f.LeftOutBy == LeftOut::None;
  });
}

bool SessionResult::AnyNotConverted() const {
  for (const FileOutcome& f : Files)
    if (f.Result && f.Verdict != FileVerdict::Converted && f.Verdict != FileVerdict::Cancelled)
      return true;
  return End == BatchEnd::Aborted;
}

// A job's events, passed on to the session's subscribers; its start and
// end are the session's to tell.
class BatchSession::JobEvents : public IBatchEvents {
 public:
  explicit JobEvents(BatchSession& session) : session_(session) {}
  void BatchStarted(const BatchPlan& plan) override { session_.Started(plan); }
  void PassStarted(const PlannedPass& pass) override {
    session_.Each([&](IBatchEvents& e) { e.PassStarted(pass); });
  }
  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& arguments,
                         const std::string& workFile) override {
    session_.Each([&](IBatchEvents& e) { e.ConversionStarted(pass, arguments, workFile); });
  }
  void PreviewReady(const PlannedPass& pass, const std::string& jpegPath) override {
    session_.Each([&](IBatchEvents& e) { e.PreviewReady(pass, jpegPath); });
  }
  void Progress(const PlannedPass& pass, const RunProgress& progress) override {
    session_.Each([&](IBatchEvents& e) { e.Progress(pass, progress); });
  }
  void PassEnded(const PlannedPass& pass, const PassResult& result) override {
    session_.Ended(pass, result);
  }
  void SideThumbnailLost(const PlannedPass& pass, ThumbnailLoss why,
                         const std::string& detail) override {
    session_.Each([&](IBatchEvents& e) { e.SideThumbnailLost(pass, why, detail); });
  }
  void BatchEnded(const BatchResult&) override { session_.JobEnded(); }

 private:
  BatchSession& session_;
};

struct BatchSession::Job {
  Job(BatchSession& session, JobRunner runner)
      : Runner(std::move(runner)),
        Events(session),
        Run(session.queue_, *Runner.Runner, session.timers_, session.files_, Events) {}
  JobRunner Runner;
  JobEvents Events;
  BatchJob Run;
};

BatchSession::BatchSession(SessionInput input, RunnerFactory makeRunner, ITimers& timers,
                           IFileOps& files, PathStyle style)
    : files_(files),
      timers_(timers),
      logs_(input.Logs),
      jobCount_(std::max(1, input.Jobs)),
      makeRunner_(std::move(makeRunner)),
      queue_(MakeBatchPlan(input.Sources, input.Settings, input.ScratchFolder, files, style)) {
  result_.MissingPaths = std::move(input.MissingPaths);
  result_.Counts.Missing = static_cast<int>(result_.MissingPaths.size());
  result_.Files.resize(input.Sources.size());
  for (std::size_t i = 0; i < input.Sources.size(); ++i) {
    result_.Files[i].Source = std::move(input.Sources[i]);
    result_.Files[i].Output = Plan().Outputs[i];
    result_.Files[i].Named = input.Named.count(static_cast<int>(i)) > 0;
  }
}

BatchSession::~BatchSession() = default;

template <typename F>
void BatchSession::Each(F&& call) {
  for (IBatchEvents* e : subscribers_) {
    try {
      call(*e);
    } catch (...) {
      // One subscriber's fault must not keep the others from the batch.
    }
  }
}

void BatchSession::LeaveOut(int fileIndex, LeftOut why) {
  if (started_ || fileIndex < 0 || fileIndex >= static_cast<int>(result_.Files.size())) return;
  queue_.LeaveOut(fileIndex);
  FileOutcome& f = result_.Files[static_cast<std::size_t>(fileIndex)];
  f.Verdict = FileVerdict::Skipped;
  f.LeftOutBy = why;
}

std::string BatchSession::EncoderSearchText() const {
  return jobs_.empty() ? std::string() : jobs_.front()->Runner.Runner->EncoderSearchText();
}

void BatchSession::Start() {
  if (started_) return;
  started_ = true;
  // A folder entry of the list has no output and no pass; one left out has
  // no pass to run.
  // A file's passes follow each other in the plan.
  int toRun = 0;
  int counted = -1;
  for (const PlannedPass& p : Plan().Passes)
    if (p.FileIndex != counted &&
        result_.Files[static_cast<std::size_t>(p.FileIndex)].LeftOutBy == LeftOut::None) {
      counted = p.FileIndex;
      ++toRun;
    }
  // One job even with nothing to run: it makes the output folder and tells
  // the batch's start and end, as every batch does.
  const int count = std::max(1, std::min(jobCount_, toRun));
  if (Plan().Empty()) {
    Finish();
    return;
  }
  for (int k = 0; k < count; ++k) jobs_.push_back(std::make_unique<Job>(*this, makeRunner_(k)));
  running_ = true;
  jobsRunning_ = count;
  // A job whose batch ends at once (no output folder) ends before the
  // next starts: each is asked only while the batch runs.
  for (auto& j : jobs_)
    if (running_) j->Run.Start();
}

bool BatchSession::Cancel() {
  bool any = false;
  for (auto& j : jobs_) any = j->Run.Cancel() || any;
  return any;
}

void BatchSession::Stop() {
  for (auto& j : jobs_) j->Run.Stop();
}

void BatchSession::Started(const BatchPlan& plan) {
  if (startedTold_) return;
  startedTold_ = true;
  Each([&](IBatchEvents& e) { e.BatchStarted(plan); });
}

void BatchSession::Ended(const PlannedPass& pass, const PassResult& result) {
  FileOutcome& f = result_.Files[static_cast<std::size_t>(pass.FileIndex)];
  if (result.Run.Started && result.End != PassEnd::Cancelled &&
      result.Failure != PassFailure::EncoderNotStarted)
    ++f.PassesRun;
  // A file is converted when its last pass is; any pass that does not end
  // well decides it.
  const FileVerdict verdict = VerdictOf(result);
  const bool done = verdict == FileVerdict::Converted || verdict == FileVerdict::Damaged;
  if (!done || pass.Pass == pass.Passes) {
    f.Verdict = verdict;
    if (verdict != FileVerdict::Converted) f.Result = std::make_shared<const PassResult>(result);
    if (!result.PublishedAs.empty()) f.Output = result.PublishedAs;
  }
  Each([&](IBatchEvents& e) { e.PassEnded(pass, result); });
}

void BatchSession::JobEnded() {
  if (--jobsRunning_ > 0) return;
  running_ = false;
  // The first job's way of ending that tells the most.
  static constexpr BatchEnd order[] = {BatchEnd::NoOutputFolder, BatchEnd::EncoderMissing,
                                       BatchEnd::Aborted, BatchEnd::Cancelled, BatchEnd::Completed};
  result_.End = BatchEnd::Completed;
  for (BatchEnd end : order) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(),
                           [&](auto& j) { return j->Run.Result().End == end; });
    if (it == jobs_.end()) continue;
    result_.End = end;
    result_.StartError = (*it)->Run.Result().StartError;
    result_.OutputFolder = (*it)->Run.Result().OutputFolder;
    break;
  }
  for (auto& j : jobs_) result_.PassesRun += j->Run.Result().PassesRun;
  Finish();
}

void BatchSession::Finish() {
  // What the batch did not reach goes by how it ended.
  const FileVerdict unreached =
      result_.End == BatchEnd::Cancelled ? FileVerdict::Cancelled : FileVerdict::Failed;
  BatchCounts& c = result_.Counts;
  c = BatchCounts{0, 0, 0, 0, 0, c.Missing, 0};
  std::set<std::string> failedLogs;
  for (FileOutcome& f : result_.Files) {
    // A folder entry of the list is nothing to convert.
    if (f.Output.empty() && f.LeftOutBy == LeftOut::None) continue;
    if (f.Verdict == FileVerdict::Pending) f.Verdict = unreached;
    switch (f.Verdict) {
      case FileVerdict::Converted:
        ++c.Converted;
        break;
      case FileVerdict::Damaged:
        ++c.Damaged;
        break;
      case FileVerdict::Failed:
        ++c.Failed;
        break;
      case FileVerdict::Refused:
        ++c.Refused;
        break;
      case FileVerdict::Skipped:
        ++c.Skipped;
        break;
      case FileVerdict::Cancelled:
        ++c.Cancelled;
        break;
      case FileVerdict::Pending:
        break;
    }
    if (f.Result && f.Verdict == FileVerdict::Failed && f.Result->Run.Started &&
        !f.Result->Run.LogPath.empty())
      failedLogs.insert(f.Result->Run.LogPath);
  }
  // A log is kept only when it tells of a failure, unless all are asked for.
  for (auto& j : jobs_) {
    const std::string& log = j->Runner.LogPath;
    if (log.empty()) continue;
    if (logs_ == LogPolicy::KeepAll || failedLogs.count(log))
      result_.KeptLogs.push_back(log);
    else if (files_.Exists(log))
      files_.Delete(log);
  }
  if (startedTold_) {
    BatchResult end;
    end.End = result_.End;
    end.AnyPassFailed = result_.AnyNotConverted();
    end.PassesRun = result_.PassesRun;
    end.StartError = result_.StartError;
    end.OutputFolder = result_.OutputFolder;
    Each([&](IBatchEvents& e) { e.BatchEnded(end); });
  }
  if (OnEnded) OnEnded(result_);
}

}  // namespace tarnick
