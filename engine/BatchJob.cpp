#include "engine/BatchJob.h"

#include <algorithm>

namespace tarnick {

void PlanQueue::LeaveOut(int fileIndex) {
  for (std::size_t i = 0; i < plan_.Passes.size(); ++i)
    if (plan_.Passes[i].FileIndex == fileIndex) taken_[i] = true;
}

std::vector<std::size_t> PlanQueue::TakeFile() {
  std::vector<std::size_t> passes;
  if (stopped_) return passes;
  while (next_ < plan_.Passes.size() && taken_[next_]) ++next_;
  if (next_ >= plan_.Passes.size()) return passes;
  const int file = plan_.Passes[next_].FileIndex;
  for (std::size_t i = next_; i < plan_.Passes.size() && plan_.Passes[i].FileIndex == file; ++i) {
    if (taken_[i]) continue;
    taken_[i] = true;
    passes.push_back(i);
  }
  return passes;
}

BatchJob::BatchJob(PlanQueue& queue, IEncoderRunner& runner, ITimers& timers, IFileOps& files,
                   IBatchEvents& events)
    : queue_(queue), runner_(runner), timers_(timers), files_(files), events_(events) {}

BatchJob::~BatchJob() {
  // Whatever still runs belongs to no batch now; callbacks must not reach
  // this object.
  alive_.reset();
  if (conversion_) conversion_->Terminate();
  for (auto& t : thumbnails_)
    if (t->Process && !t->Ended) t->Process->Terminate();
}

// A callback of a run or timer that reaches the job only while it exists.
template <typename F>
std::function<void(const RunOutcome&)> BatchJob::Later(F step) {
  std::weak_ptr<int> alive = alive_;
  return [alive, step](const RunOutcome& outcome) {
    if (alive.lock()) step(outcome);
  };
}

void BatchJob::Start() {
  if (running_ || queue_.Plan().Empty()) return;
  running_ = true;
  try {
    events_.BatchStarted(queue_.Plan());
    // A folder that cannot be made shows up as failed runs.
    files_.ForceDirectories(queue_.Plan().Settings.OutputFolder);
  } catch (...) {
    Finish(BatchEnd::Aborted);
    return;
  }
  NextPass();
}

bool BatchJob::Cancel() {
  if (!running_) return false;
  if (cancelling_) return true;  // a second click is the same cancel
  if (!conversion_ || conversionResult_ || !conversion_->Running()) return false;
  cancelling_ = true;
  conversion_->Terminate();
  return true;
}

void BatchJob::Stop() {
  if (!running_) return;
  stopping_ = true;
  queue_.Stop();
  Cancel();
}

void BatchJob::NextPass() {
  // Refused passes end at once: a loop, not a recursion, however many.
  while (!ending_) {
    if (stopping_) {
      Finish(BatchEnd::Cancelled);
      return;
    }
    if (nextOfFile_ >= file_.size()) {
      file_ = queue_.TakeFile();
      nextOfFile_ = 0;
      if (file_.empty()) {
        Finish(BatchEnd::Completed);
        return;
      }
    }
    pass_ = &queue_.Plan().Passes[file_[nextOfFile_++]];
    if (StartPass(*pass_)) return;
  }
}

bool BatchJob::StartPass(const PlannedPass& pass) {
  conversionResult_.reset();
  previewLooked_ = true;
  previewOfThisPass_ = false;
  try {
    events_.PassStarted(pass);
    if (pass.Refusal) {
      result_.AnyPassFailed = true;
      PassResult refused;
      refused.End = PassEnd::Refused;
      refused.Failure = PassFailure::Refused;
      refused.Refusal = pass.Refusal;
      events_.PassEnded(pass, refused);
      return false;
    }
    // What stood at the output before this file's first run: only what its
    // runs wrote there is ever removed.
    if (pass.Pass == 1 || stampedOutput_ != pass.Output) {
      stampedOutput_ = pass.Output;
      outputBefore_ = files_.ChangeStamp(pass.Output);
    }
    const std::string& preview = queue_.Plan().PreviewPath;
    const bool previewBusy = std::any_of(thumbnails_.begin(), thumbnails_.end(), [](auto& t) {
      return t->Kind == EncoderRunKind::PreviewThumbnail && !t->Ended;
    });
    // One preview at a time: a late one must never be shown for this pass.
    if (!preview.empty() && !previewBusy) {
      previewOfThisPass_ = true;
      previewLooked_ = false;
      StartThumbnail(EncoderRunKind::PreviewThumbnail);
      previewTimer_ = timers_.After(PreviewWaitMs, [alive = std::weak_ptr<int>(alive_), this] {
        if (alive.lock()) PreviewLook();
      });
    }
    if (!pass.SideThumbnail.empty()) StartThumbnail(EncoderRunKind::SideThumbnail);

    std::weak_ptr<int> alive = alive_;
    IEncoderRunner::Callbacks callbacks;
    callbacks.Ended = Later([this](const RunOutcome& o) { ConversionEnded(o); });
    callbacks.Progress = [alive, this](const RunProgress& progress) {
      if (!alive.lock() || !pass_) return;
      try {
        events_.Progress(*pass_, progress);
      } catch (...) {
      }
    };
    conversion_ =
        runner_.Start(RunOf(queue_.Plan(), pass, EncoderRunKind::Conversion), std::move(callbacks));
    events_.ConversionStarted(pass, conversion_->CommandLine());
    return true;
  } catch (...) {
    result_.AnyPassFailed = true;
    if (conversion_) {
      // The run goes on; it is judged when it ends.
      return true;
    }
    PassResult failed;
    failed.End = PassEnd::Failed;
    failed.Failure = PassFailure::Unexpected;
    try {
      events_.PassEnded(pass, failed);
    } catch (...) {
    }
    PreviewLook();
    return false;
  }
}

void BatchJob::StartThumbnail(EncoderRunKind kind) {
  const EncoderRun run = RunOf(queue_.Plan(), *pass_, kind);
  auto thumbnail = std::make_shared<Thumbnail>();
  thumbnail->Kind = kind;
  thumbnail->Output = run.Output;
  std::weak_ptr<Thumbnail> weak = thumbnail;
  IEncoderRunner::Callbacks callbacks;
  callbacks.Ended = Later([this, weak, kind](const RunOutcome&) {
    auto t = weak.lock();
    if (!t) return;
    t->Ended = true;
    if (t->RemoveOnEnd) files_.Delete(t->Output);
    if (kind == EncoderRunKind::PreviewThumbnail && previewOfThisPass_ && !previewLooked_)
      PreviewLook();
    std::erase_if(thumbnails_, [&](auto& x) { return x == t; });
    MaybeEnd();
  });
  thumbnails_.push_back(thumbnail);
  thumbnail->Process = runner_.Start(run, std::move(callbacks));
}

void BatchJob::PreviewLook() {
  if (previewLooked_) return;
  previewLooked_ = true;
  previewTimer_.reset();
  const std::string& preview = queue_.Plan().PreviewPath;
  bool late = false;
  for (auto& t : thumbnails_)
    if (t->Kind == EncoderRunKind::PreviewThumbnail && !t->Ended) {
      // Too late for this pass: ended, and what it writes goes.
      late = true;
      t->RemoveOnEnd = true;
      t->Process->Terminate();
    }
  if (!late && !cancelling_ && files_.Exists(preview)) {
    try {
      events_.PreviewReady(*pass_, preview);
    } catch (...) {
    }
  }
  files_.Delete(preview);
  TryEndPass();
}

PassResult BatchJob::Judge(const RunOutcome& run) {
  PassResult r;
  r.Run = run;
  r.End = PassEnd::Failed;
  if (!run.NormalExit)
    r.Failure = PassFailure::EncoderCrashed;
  else if (run.ExitCode != 0)
    r.Failure = PassFailure::ExitCode;
  else if (!run.WriteError.empty())
    r.Failure = PassFailure::WriteError;
  else if (!files_.Exists(pass_->Output))
    r.Failure = PassFailure::NoOutput;
  // A full disk lets ffmpeg end with 0 and a file without its index.
  else if (!files_.IsCompleteMp4(pass_->Output))
    r.Failure = PassFailure::IncompleteOutput;
  else
    r.End = PassEnd::Done;
  return r;
}

void BatchJob::ConversionEnded(const RunOutcome& outcome) {
  PassResult r;
  r.Run = outcome;
  try {
    if (!outcome.Started) {
      r.End = PassEnd::Failed;
      r.Failure = PassFailure::EncoderNotStarted;
    } else if (cancelling_) {
      r.End = PassEnd::Cancelled;
      RemoveWhatTheRunsWrote();
      // What this file's thumbnail runs wrote goes with its output.
      EndThumbnails(true);
    } else {
      ++result_.PassesRun;
      r = Judge(outcome);
      if (r.End == PassEnd::Failed) {
        result_.AnyPassFailed = true;
        // A failed file leaves nothing that looks converted.
        RemoveWhatTheRunsWrote();
      }
    }
  } catch (...) {
    result_.AnyPassFailed = true;
    r.End = PassEnd::Failed;
    r.Failure = PassFailure::Unexpected;
  }
  conversionResult_ = r;
  // A cancelled or failed start does not wait for the preview.
  if (cancelling_ || !outcome.Started) PreviewLook();
  TryEndPass();
}

void BatchJob::TryEndPass() {
  if (!conversionResult_ || !previewLooked_ || !pass_) return;
  const PassResult r = *conversionResult_;
  conversionResult_.reset();
  conversion_.reset();
  const PlannedPass& pass = *pass_;
  try {
    events_.PassEnded(pass, r);
  } catch (...) {
  }
  if (r.Failure == PassFailure::EncoderNotStarted) {
    queue_.Stop();
    Finish(BatchEnd::EncoderMissing);
    return;
  }
  if (r.End == PassEnd::Cancelled) {
    queue_.Stop();
    Finish(BatchEnd::Cancelled);
    return;
  }
  NextPass();
}

// A run that failed or was ended before it opened the output leaves an
// earlier file there as it was; what a run wrote goes.
void BatchJob::RemoveWhatTheRunsWrote() {
  const std::string now = files_.ChangeStamp(pass_->Output);
  if (!now.empty() && now != outputBefore_) files_.Delete(pass_->Output);
}

void BatchJob::EndThumbnails(bool removeWhatTheyWrote) {
  for (auto& t : thumbnails_) {
    if (t->Ended) continue;
    t->RemoveOnEnd = t->RemoveOnEnd || removeWhatTheyWrote;
    t->Process->Terminate();
  }
  if (removeWhatTheyWrote && pass_ && !pass_->SideThumbnail.empty())
    files_.Delete(pass_->SideThumbnail);
}

void BatchJob::Finish(BatchEnd end) {
  if (ending_) return;
  ending_ = end;
  // Thumbnails may finish, but not for ever.
  endTimer_ = timers_.After(10000, [alive = std::weak_ptr<int>(alive_), this] {
    if (alive.lock()) EndThumbnails(false);
  });
  MaybeEnd();
}

void BatchJob::MaybeEnd() {
  if (!ending_ || !running_) return;
  if (!thumbnails_.empty()) return;
  running_ = false;
  endTimer_.reset();
  previewTimer_.reset();
  result_.End = *ending_;
  events_.BatchEnded(result_);
}

}  // namespace tarnick
