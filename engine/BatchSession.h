#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/BatchJob.h"

namespace tarnick {

// What became of one file of a batch.
enum class FileVerdict {
  Pending,    // not reached (yet)
  Converted,  // its output took its name
  Damaged,    // converted, but its source is damaged: the output holds what it gave
  Failed,     // a run or a step of it failed, or the batch failed before it
  Refused,    // not run: its line, its output or the file itself forbids it
  Skipped,    // not run for what it is (no video) or left out (output up to date)
  Cancelled   // its run was cancelled, or the batch was before it was reached
};

// Why a file was left out before any run.
enum class LeftOut { None, OutputNewer, OutputExists };

struct FileOutcome {
  std::string Source;
  std::string Output;  // empty for a folder entry of the list
  FileVerdict Verdict = FileVerdict::Pending;
  // The pass that decided a file that was not converted (none for one left
  // out, or one the batch never reached). Held apart: most files have none,
  // and a list of 100,000 outcomes is made before the first file starts.
  std::shared_ptr<const PassResult> Result;
  LeftOut LeftOutBy = LeftOut::None;
  int PassesRun = 0;  // conversion runs that ended by themselves
  // Named by the user itself, not found in a folder: one that has no video
  // is not converted as asked.
  bool Named = false;
};

struct BatchCounts {
  int Converted = 0;
  int Failed = 0;
  int Refused = 0;
  int Skipped = 0;
  int Cancelled = 0;
  int Missing = 0;  // paths that named nothing to convert
  int Damaged = 0;  // converted from a damaged source
  bool operator==(const BatchCounts&) const = default;
};

// The batch as both programs report it: how it ended, what became of every
// file, and the logs that were kept.
struct SessionResult {
  BatchEnd End = BatchEnd::NothingToDo;
  BatchCounts Counts;
  std::vector<FileOutcome> Files;  // in list order
  std::vector<std::string> MissingPaths;
  std::vector<std::string> KeptLogs;
  std::string StartError;    // EncoderMissing: the system's reason, if any
  std::string OutputFolder;  // NoOutputFolder: the folder that could not be made
  int PassesRun = 0;

  // Every file converted from a whole source, or skipped for what it is
  // (one the user named only when it was left out as asked), and the batch
  // ran to its end.
  bool Succeeded() const;
  // A file was not converted for a reason other than a cancel: the
  // window's end message is due.
  bool AnyNotConverted() const;
};

// Which encoder logs outlive the batch.
enum class LogPolicy {
  KeepFailed,  // only a log that holds a failed run
  KeepAll
};

// One job's encoder runner and the log its conversions write.
struct JobRunner {
  std::unique_ptr<IEncoderRunner> Runner;
  std::string LogPath;
};

// What a batch is made of, the same for the window, the console and the
// dry run.
struct SessionInput {
  std::vector<std::string> Sources;
  ConversionSettings Settings;
  std::string ScratchFolder;  // where the preview is written; empty: none
  std::vector<std::string> MissingPaths;
  // Indexes of Sources the user named itself (the rest were found in
  // folders).
  std::set<int> Named;
  int Jobs = 1;
  LogPolicy Logs = LogPolicy::KeepFailed;
};

// One batch from its plan to its verdict: the plan, its queue, one job per
// runner, the subscribers of their events, every count and the verdict.
// Neither front end decides any of these; they show what it reports.
class BatchSession {
 public:
  using RunnerFactory = std::function<JobRunner(int job)>;

  BatchSession(SessionInput input, RunnerFactory makeRunner, ITimers& timers, IFileOps& files,
               PathStyle style);
  ~BatchSession();
  BatchSession(const BatchSession&) = delete;
  BatchSession& operator=(const BatchSession&) = delete;

  const BatchPlan& Plan() const { return queue_.Plan(); }
  // Every event of every job, in the order they come. BatchStarted comes
  // once, first; BatchEnded once, when the last job has ended.
  void Subscribe(IBatchEvents& events) { subscribers_.push_back(&events); }
  // Called once, after BatchEnded, with the batch's result.
  std::function<void(const SessionResult&)> OnEnded;

  // Before the start: the file is not converted, and counted as skipped.
  void LeaveOut(int fileIndex, LeftOut why);
  // Starts the jobs (no more than there are files to run). A batch with no
  // file to run ends at once, from this call.
  void Start();
  // The cancel button: ends the running conversions; false when none was
  // running (the run had ended).
  bool Cancel();
  // Ends the batch as soon as it can (a program asked to quit).
  void Stop();
  bool Running() const { return running_; }
  const SessionResult& Result() const { return result_; }
  // Where the first job's runner looked for the encoder.
  std::string EncoderSearchText() const;

 private:
  class JobEvents;
  struct Job;
  template <typename F>
  void Each(F&& call);
  void Started(const BatchPlan& plan);
  void Ended(const PlannedPass& pass, const PassResult& result);
  void JobEnded();
  void Finish();

  IFileOps& files_;
  ITimers& timers_;
  LogPolicy logs_;
  int jobCount_;
  RunnerFactory makeRunner_;
  PlanQueue queue_;
  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<IBatchEvents*> subscribers_;
  SessionResult result_;
  bool running_ = false;
  bool started_ = false;
  bool startedTold_ = false;
  int jobsRunning_ = 0;
};

// The verdict a file's pass gives it.
FileVerdict VerdictOf(const PassResult& result);

}  // namespace tarnick
