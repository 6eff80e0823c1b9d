#include "engine/BatchJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/CommandLine.h"
#include "engine/Utf8.h"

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

const PlannedPass* PlanQueue::NextFile() const {
  if (stopped_) return nullptr;
  for (std::size_t i = next_; i < plan_.Passes.size(); ++i)
    if (!taken_[i]) return &plan_.Passes[i];
  return nullptr;
}

bool PlanQueue::ClaimProbe(int fileIndex) {
  return claimed_.insert(fileIndex).second;
}

void PlanQueue::KeepProbe(int fileIndex, const SourceProbe& probe) {
  found_[fileIndex] = probe;
}

std::optional<SourceProbe> PlanQueue::TakeProbe(int fileIndex) {
  const auto it = found_.find(fileIndex);
  if (it == found_.end()) return std::nullopt;
  SourceProbe probe = std::move(it->second);
  found_.erase(it);
  return probe;
}

BatchJob::BatchJob(PlanQueue& queue, IEncoderRunner& runner, ITimers& timers, IFileOps& files,
                   IBatchEvents& events)
    : queue_(queue), runner_(runner), timers_(timers), files_(files), events_(events) {}

BatchJob::~BatchJob() {
  // Whatever still runs belongs to no batch now; callbacks must not reach
  // this object.
  alive_.reset();
  if (probing_) probing_->Terminate();
  if (ahead_.Process) ahead_.Process->Terminate();
  if (dropped_) dropped_->Terminate();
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

JobState BatchJob::State() const {
  if (!running_) return ending_ ? JobState::Ended : JobState::Idle;
  if (ending_) return JobState::Ending;
  if (probing_) return JobState::Probing;
  if (conversionResult_) return JobState::Settling;
  return JobState::Converting;
}

void BatchJob::Start() {
  if (running_ || queue_.Plan().Empty()) return;
  running_ = true;
  try {
    events_.BatchStarted(queue_.Plan());
    // Without its folder no file could be written: that is the one thing
    // to tell, not a failure per file.
    const std::string& folder = queue_.Plan().Settings.OutputFolder;
    if (!files_.MakeFolders(folder)) {
      result_.OutputFolder = folder;
      queue_.Stop();
      Finish(BatchEnd::NoOutputFolder);
      return;
    }
    files_.RemoveStaleWorkFiles(folder);
  } catch (...) {
    Finish(BatchEnd::Aborted);
    return;
  }
  NextPass();
}

bool BatchJob::Cancel() {
  if (!running_) return false;
  if (cancelling_) return true;  // a second click is the same cancel
  if (probing_) {
    // Nothing is written yet: the cancel always succeeds.
    cancelling_ = true;
    probing_->Terminate();
    return true;
  }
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

void BatchJob::EndPassAtOnce(const PlannedPass& pass, PassResult result) {
  result_.AnyPassFailed = true;
  events_.PassEnded(pass, result);
}

bool BatchJob::StartPass(const PlannedPass& pass) {
  conversionResult_.reset();
  previewLooked_ = true;
  previewOfThisPass_ = false;
  side_.reset();
  try {
    events_.PassStarted(pass);
    if (pass.Refusal) {
      EndPassAtOnce(pass, PassResult::Refused(*pass.Refusal));
      return false;
    }
    // A file is looked into once, before its first pass; its runs are
    // built from what was found.
    if (pass.Pass == 1 || !probe_) {
      probe_.reset();
      if ((probe_ = queue_.TakeProbe(pass.FileIndex))) return RunPass(pass);
      if (ahead_.Process && ahead_.FileIndex == pass.FileIndex) {
        probing_ = std::move(ahead_.Process);
        ahead_.Awaited = true;
        return true;
      }
      probing_ = runner_.Probe(pass.Source,
                               [alive = std::weak_ptr<int>(alive_), this](const SourceProbe& p) {
                                 if (alive.lock()) ProbeEnded(p);
                               });
      return true;
    }
  } catch (...) {
    try {
      EndPassAtOnce(pass, PassResult::Failed(PassFailure::Unexpected));
    } catch (...) {
    }
    return false;
  }
  return RunPass(pass);
}

void BatchJob::ProbeEnded(const SourceProbe& probe) {
  probing_.reset();
  probe_ = probe;
  if (cancelling_) {
    conversionResult_ = PassResult::Cancelled();
    TryEndPass();
    return;
  }
  if (!RunPass(*pass_)) NextPass();
}

void BatchJob::ProbeAhead() {
  if (ahead_.Process || ahead_.Awaited || stopping_ || cancelling_) return;
  try {
    const PlannedPass* next = queue_.NextFile();
    if (!next || next->Refusal || !queue_.ClaimProbe(next->FileIndex)) return;
    const int file = next->FileIndex;
    ahead_.FileIndex = file;
    ahead_.Process = runner_.Probe(
        next->Source, [alive = std::weak_ptr<int>(alive_), this, file](const SourceProbe& p) {
          if (alive.lock()) AheadEnded(file, p);
        });
  } catch (...) {
    // The file is probed when its turn comes.
  }
}

void BatchJob::AheadEnded(int fileIndex, const SourceProbe& probe) {
  if (dropped_ && droppedFile_ == fileIndex && ahead_.FileIndex != fileIndex) {
    // A probe dropped at the end has ended: the batch may end now.
    dropped_.reset();
    MaybeEnd();
    return;
  }
  if (ahead_.FileIndex != fileIndex) return;
  const bool awaited = ahead_.Awaited;
  ahead_ = Ahead{};
  if (awaited)
    ProbeEnded(probe);
  else
    queue_.KeepProbe(fileIndex, probe);
}

void BatchJob::DropAhead() {
  if (ahead_.Process) {
    // Ended, and waited for as the thumbnail runs are: nothing of the batch
    // may still run when it ends.
    ahead_.Process->Terminate();
    dropped_ = std::move(ahead_.Process);
    droppedFile_ = ahead_.FileIndex;
  }
  ahead_ = Ahead{};
}

bool BatchJob::RunPass(const PlannedPass& pass) {
  try {
    if (probe_->Verdict != ProbeVerdict::Video) {
      EndPassAtOnce(pass, probe_->Verdict == ProbeVerdict::NoVideo
                              ? PassResult::Refused(PassRefusal::NoVideo)
                              : PassResult::Failed(PassFailure::ProbeFailed, probe_->Error));
      return false;
    }
    // The passes of one file write one work file; the first makes it.
    if (pass.Pass == 1 || !work_) {
      fingerprint_ = files_.SourceFingerprint(pass.Source);
      work_.reset();
      std::string error;
      work_ = files_.CreateWorkFile(pass.Output, error);
      if (!work_) {
        EndPassAtOnce(pass, PassResult::Failed(PassFailure::WriteError, error));
        return false;
      }
    }
    const std::string& preview = queue_.Plan().PreviewPath;
    const bool previewBusy = std::any_of(thumbnails_.begin(), thumbnails_.end(), [](auto& t) {
      return t->Kind == EncoderRunKind::PreviewThumbnail && !t->Ended;
    });
    // One preview at a time: a late one must never be shown for this pass,
    // whose own starts once the late one has ended.
    if (!preview.empty()) {
      previewOfThisPass_ = true;
      previewLooked_ = false;
      if (previewBusy)
        previewWaits_ = true;
      else
        StartPreview();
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
    EncoderRun run = RunOf(queue_.Plan(), pass, EncoderRunKind::Conversion);
    run.SourceFingerprint = fingerprint_;
    run.Probe = *probe_;
    run.Output = work_->Path();
    run.OutputDescriptor = work_->Descriptor();
    conversion_ = runner_.Start(run, std::move(callbacks));
    events_.ConversionStarted(pass, conversion_->CommandLine(), work_->Path());
    ProbeAhead();
    return true;
  } catch (...) {
    result_.AnyPassFailed = true;
    if (conversion_) {
      // The run goes on; it is judged when it ends.
      return true;
    }
    try {
      events_.PassEnded(pass, PassResult::Failed(PassFailure::Unexpected));
    } catch (...) {
    }
    PreviewLook();
    return false;
  }
}

void BatchJob::StartPreview() {
  StartThumbnail(EncoderRunKind::PreviewThumbnail);
  previewTimer_ = timers_.After(PreviewWaitMs, [alive = std::weak_ptr<int>(alive_), this] {
    if (alive.lock()) PreviewLook();
  });
}

void BatchJob::StartThumbnail(EncoderRunKind kind) {
  EncoderRun run = RunOf(queue_.Plan(), *pass_, kind);
  run.SourceFingerprint = fingerprint_;
  if (probe_) run.Probe = *probe_;
  auto thumbnail = std::make_shared<Thumbnail>();
  thumbnail->Kind = kind;
  thumbnail->Output = run.Output;
  thumbnail->SourceFingerprint = run.SourceFingerprint;
  thumbnail->Pass = *pass_;
  if (kind == EncoderRunKind::SideThumbnail) {
    // No thumbnail is better than one written over another file.
    std::string error;
    thumbnail->Work = files_.CreateWorkFile(run.Output, error);
    if (!thumbnail->Work) {
      try {
        events_.SideThumbnailLost(*pass_, ThumbnailLoss::NoWorkFile, error);
      } catch (...) {
      }
      return;
    }
    run.Output = thumbnail->Work->Path();
    run.OutputDescriptor = thumbnail->Work->Descriptor();
  }
  std::weak_ptr<Thumbnail> weak = thumbnail;
  IEncoderRunner::Callbacks callbacks;
  callbacks.Ended = Later([this, weak, kind](const RunOutcome& outcome) {
    auto t = weak.lock();
    if (!t) return;
    t->Ended = true;
    if (t->Work) {
      t->Whole = !t->RemoveOnEnd && outcome.Started && outcome.NormalExit &&
                 outcome.ExitCode == 0 && files_.FileSize(t->Work->Path()) > 0;
      SettleSideThumbnail(*t);
    } else if (t->RemoveOnEnd) {
      files_.Delete(t->Output);
    }
    std::erase_if(thumbnails_, [&](auto& x) { return x == t; });
    if (kind == EncoderRunKind::PreviewThumbnail && previewWaits_) {
      // The late preview of an earlier pass has gone: this pass's starts.
      previewWaits_ = false;
      if (cancelling_ || ending_)
        PreviewLook();
      else
        StartPreview();
    } else if (kind == EncoderRunKind::PreviewThumbnail && previewOfThisPass_ && !previewLooked_) {
      PreviewLook();
    }
    MaybeEnd();
  });
  thumbnails_.push_back(thumbnail);
  if (kind == EncoderRunKind::SideThumbnail) side_ = thumbnail;
  thumbnail->Process = runner_.Start(run, std::move(callbacks));
}

// A side thumbnail takes its name only beside a converted output, once both
// its run and its file's last pass have ended.
void BatchJob::SettleSideThumbnail(Thumbnail& t) {
  if (!t.Work || !t.Ended || !t.FileDone) return;
  std::optional<ThumbnailLoss> lost;
  std::string detail;
  if (*t.FileDone && !t.Whole) {
    lost = ThumbnailLoss::NotMade;
  } else if (*t.FileDone) {
    const PublishResult r = files_.Publish(*t.Work, t.Output, t.SourceFingerprint);
    if (r.Result != Publication::Published) {
      lost =
          r.Result == Publication::NameTaken ? ThumbnailLoss::NameTaken : ThumbnailLoss::WriteError;
      detail = r.Error;
    }
  }
  t.Work.reset();
  if (lost && !cancelling_) {
    try {
      events_.SideThumbnailLost(t.Pass, *lost, detail);
    } catch (...) {
    }
  }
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

std::string ReadableSeconds(double seconds) {
  char text[48];
  std::snprintf(text, sizeof text, std::fabs(seconds) < 1e7 ? "%.1f s" : "%.3g s", seconds);
  return text;
}

std::string SecondsOf(const SourceDamage& damage) {
  return ReadableSeconds(damage.EndsAt.value_or(damage.Of)) + " of " + ReadableSeconds(damage.Of);
}

// A whole MP4 shorter than its source by more than a fiftieth of it, and
// a second at that (a frame's or a sound block's rounding is not).
std::optional<SourceDamage> BatchJob::ShortBy(const IWorkFile& work) const {
  if (!probe_ || !probe_->DurationSeconds) return std::nullopt;
  const std::optional<double> out = (files_.*OutputContainer().PlaySeconds)(work.Contents());
  const double source = *probe_->DurationSeconds;
  if (!out || source - *out <= std::max(source / 50, 1.0)) return std::nullopt;
  return SourceDamage{*out, source};
}

PublishResult BatchJob::PublishOutput(std::string& publishedAs) {
  PublishResult r = files_.Publish(*work_, pass_->Output, fingerprint_);
  if (r.Result != Publication::NameTaken) return r;
  const BatchPlan& plan = queue_.Plan();
  const std::string& folder = plan.Settings.OutputFolder;
  const NameRules rules = files_.NameRulesOf(folder);
  const std::string made = MakeOutputPath(plan.Style, folder, pass_->Source);
  auto same = [&](const std::string& a, const std::string& b) {
    return rules.CaseInsensitive ? AsciiLower(a) == AsciiLower(b) : a == b;
  };
  for (int n = 2; n < 1000 && r.Result == Publication::NameTaken; ++n) {
    const std::string name = FittedOutputPath(made, rules, n, plan.Style);
    // Not a name this batch gives another file, nor one whose thumbnail
    // name is another's.
    const std::string side = MakeSideThumbnailPath(plan.Style, name);
    if (std::any_of(plan.Outputs.begin(), plan.Outputs.end(),
                    [&](const std::string& o) { return same(o, name); }) ||
        !files_.MayTakeName(name, fingerprint_) ||
        (!pass_->SideThumbnail.empty() && !files_.MayTakeName(side, fingerprint_)))
      continue;
    r = files_.Publish(*work_, name, fingerprint_);
    if (r.Result != Publication::Published) continue;
    publishedAs = name;
    // The thumbnail goes beside the output under its name.
    if (side_ && !pass_->SideThumbnail.empty()) side_->Output = side;
  }
  return r;
}

PassResult BatchJob::Judge(const RunOutcome& run) {
  const ContainerRow& container = OutputContainer();
  if (!run.NormalExit) return PassResult::Failed(PassFailure::EncoderCrashed, {}, run);
  if (run.ExitCode != 0) return PassResult::Failed(PassFailure::ExitCode, run.LastWords, run);
  if (!work_ || files_.FileSize(work_->Contents()) <= 0)
    return PassResult::Failed(PassFailure::NoOutput, {}, run);
  // A full disk lets ffmpeg end with 0 and a file cut short.
  if (!(files_.*container.IsComplete)(work_->Contents()))
    return PassResult::Failed(PassFailure::IncompleteOutput, {}, run);
  // A source whose picture was lost on the way gives sound alone.
  if (!(files_.*container.HoldsVideo)(work_->Contents()))
    return PassResult::Failed(PassFailure::NoVideoOutput, {}, run);
  // A short output is the source's fault only when the encoder said the
  // source is damaged; else the run stopped early.
  std::optional<SourceDamage> damage = ShortBy(*work_);
  if (damage && !run.SourceDamaged)
    return PassResult::Failed(PassFailure::ShortOutput, SecondsOf(*damage), run);
  if (!damage && run.SourceDamaged)
    damage = SourceDamage{std::nullopt, probe_ ? probe_->DurationSeconds.value_or(0) : 0};
  const PassResult done = damage ? PassResult::DoneDamaged(run, *damage) : PassResult::Done(run);
  if (pass_->Pass < pass_->Passes) return done;
  // The file's last pass ended well: the output takes its name.
  std::string publishedAs;
  const PublishResult published = PublishOutput(publishedAs);
  work_.reset();
  if (published.Result == Publication::Published) {
    PassResult named = done;
    named.PublishedAs = publishedAs;
    return named;
  }
  return PassResult::Failed(published.Result == Publication::NameTaken
                                ? PassFailure::OutputNameTaken
                                : PassFailure::WriteError,
                            published.Error, run);
}

void BatchJob::ConversionEnded(const RunOutcome& outcome) {
  PassResult r;
  try {
    if (!outcome.PlaceError.empty()) {
      // The encoder is there: this file fails, the batch goes on.
      result_.AnyPassFailed = true;
      work_.reset();
      r = PassResult::Failed(PassFailure::NoPrivatePlace, outcome.PlaceError, outcome);
    } else if (!outcome.Started) {
      r = PassResult::Failed(PassFailure::EncoderNotStarted, {}, outcome);
    } else if (cancelling_) {
      r = PassResult::Cancelled(outcome);
      work_.reset();
      // What this file's thumbnail runs wrote goes with its output.
      EndThumbnails(true);
    } else {
      ++result_.PassesRun;
      r = Judge(outcome);
      if (r.End == PassEnd::Failed) {
        result_.AnyPassFailed = true;
        // A failed file leaves nothing that looks converted.
        work_.reset();
      }
    }
  } catch (...) {
    result_.AnyPassFailed = true;
    r = PassResult::Failed(PassFailure::Unexpected, {}, outcome);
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
  if (side_ && !side_->FileDone) {
    side_->FileDone = r.End == PassEnd::Done;
    SettleSideThumbnail(*side_);
  }
  try {
    events_.PassEnded(pass, r);
  } catch (...) {
  }
  if (r.Failure == PassFailure::EncoderNotStarted) {
    result_.StartError = r.Run.StartError;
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

void BatchJob::EndThumbnails(bool dropWhatTheyWrote) {
  for (auto& t : thumbnails_) {
    if (t->Ended) continue;
    t->RemoveOnEnd = t->RemoveOnEnd || dropWhatTheyWrote;
    t->Process->Terminate();
  }
}

void BatchJob::Finish(BatchEnd end) {
  if (ending_) return;
  ending_ = end;
  // A file left untaken is not looked into.
  DropAhead();
  // Thumbnails may finish, but not for ever.
  endTimer_ = timers_.After(10000, [alive = std::weak_ptr<int>(alive_), this] {
    if (alive.lock()) EndThumbnails(false);
  });
  MaybeEnd();
}

void BatchJob::MaybeEnd() {
  if (!ending_ || !running_) return;
  if (!thumbnails_.empty() || dropped_) return;
  running_ = false;
  endTimer_.reset();
  previewTimer_.reset();
  result_.End = *ending_;
  events_.BatchEnded(result_);
}

}  // namespace tarnick
