#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/BatchPlan.h"
#include "engine/EncoderArguments.h"
#include "engine/SourceProbe.h"

namespace tarnick {

// How an encoder run ended.
struct RunOutcome {
  RunOutcome() = default;
  RunOutcome(bool started, bool normalExit, int exitCode)
      : Started(started), NormalExit(normalExit), ExitCode(exitCode) {}

  bool Started = false;    // false: the encoder could not be started
  std::string StartError;  // why it could not, when the system said
  // Not started because a private place of the run (the two-pass
  // statistics' folder) could not be made: where, and why.
  std::string PlaceError;
  bool NormalExit = false;  // false: it crashed or was ended by a signal
  int ExitCode = -1;
  // Where this run's messages are: the log and the byte they start at.
  std::string LogPath;
  std::uint64_t LogStart = 0;
  // The encoder's last meaningful line (LastMeaningfulLine), why it failed.
  std::string LastWords;
  // The encoder said its source is damaged (TellsDamagedSource).
  bool SourceDamaged = false;
};

// What a conversion run has done so far, as far as the encoder tells.
struct RunProgress {
  std::optional<double> DurationSeconds;  // of the source, once known
  std::optional<double> EncodedSeconds;
  std::optional<double> Fps;
};

// A run that was started. Dropping the handle does not end the run.
class IEncoderProcess {
 public:
  virtual ~IEncoderProcess() = default;
  // Asks the run to end (ffmpeg then closes its file); it is killed when it
  // has not ended a few seconds later. False when it was not running.
  virtual bool Terminate() = 0;
  virtual bool Running() const = 0;
  // The program and the arguments that run.
  virtual const std::vector<std::string>& CommandLine() const = 0;
};

// Starts encoder runs without waiting for them. `Ended` is called exactly
// once for every run, from the event loop, never from inside Start (a run
// that cannot be started ends with `Started` false).
class IEncoderRunner {
 public:
  struct Callbacks {
    std::function<void(const RunOutcome&)> Ended;
    std::function<void(const RunProgress&)> Progress;  // conversions, where asked for
  };
  virtual ~IEncoderRunner() = default;
  virtual std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks callbacks) = 0;
  // Looks into a source (ffprobe); `done` is called exactly once, from the
  // event loop, also when the probe fails, cannot start or is ended.
  virtual std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                                 std::function<void(const SourceProbe&)> done) = 0;
  // Where the encoder was looked for, for the message when it cannot start.
  virtual std::string EncoderSearchText() const = 0;
};

// One-shot timers of the event loop; dropping the handle cancels.
class ITimers {
 public:
  virtual ~ITimers() = default;
  virtual std::shared_ptr<void> After(int milliseconds, std::function<void()> call) = 0;
};

enum class PassEnd { Done, Failed, Cancelled, Refused };

// Why a pass failed, decided in one place (the job).
enum class PassFailure {
  None,
  Refused,  // see PassResult::Refusal
  EncoderNotStarted,
  NoPrivatePlace,    // the run's private folder could not be made (see Detail)
  ProbeFailed,       // the source could not be read (see Detail)
  EncoderCrashed,    // ended by a signal
  ExitCode,          // ended with a non-zero code
  WriteError,        // the output could not be made or named (see Detail)
  OutputNameTaken,   // a file the program did not make took the name meanwhile
  NoOutput,          // ended well but wrote nothing
  IncompleteOutput,  // the output is no complete MP4 (cut short, no index)
  NoVideoOutput,     // a whole MP4 without a video track
  ShortOutput,       // a whole MP4, but far shorter than its source (see Detail)
  Unexpected         // a step of the pass failed
};

// A source that is damaged, as its conversion showed: it ends at `EndsAt`
// seconds though it says it lasts `Of`, or (no `EndsAt`) it lasts as long
// as it says but parts of it did not decode. The encoder does not tell
// when in the source it met an error, only that it did.
struct SourceDamage {
  std::optional<double> EndsAt;
  double Of = 0;
  bool operator==(const SourceDamage&) const = default;
};

// Seconds as a person reads them: "16.4 s"; a length no source has (a
// report's 1e308) in three digits, not three hundred.
std::string ReadableSeconds(double seconds);
// "16.4 s of 30.0 s": where a source that ends early ends.
std::string SecondsOf(const SourceDamage& damage);

struct PassResult {
  PassEnd End = PassEnd::Done;
  PassFailure Failure = PassFailure::None;
  std::optional<PassRefusal> Refusal;
  RunOutcome Run;  // of the conversion; not started for a refused pass
  // The system's words for a WriteError, the probe's for ProbeFailed, the
  // encoder's last meaningful line for ExitCode, the two lengths for
  // ShortOutput.
  std::string Detail;
  // Done, but from a damaged source: the output holds what it gave.
  std::optional<SourceDamage> Damage;
  // Done under another name than the plan's: another program took that
  // name while the file converted.
  std::string PublishedAs;

  static PassResult Done(const RunOutcome& run) {
    return {PassEnd::Done, PassFailure::None, {}, run, {}, {}, {}};
  }
  static PassResult DoneDamaged(const RunOutcome& run, SourceDamage damage) {
    return {PassEnd::Done, PassFailure::None, {}, run, {}, damage, {}};
  }
  static PassResult Refused(PassRefusal why) {
    return {PassEnd::Refused, PassFailure::Refused, why, {}, {}, {}, {}};
  }
  static PassResult Failed(PassFailure why, std::string detail = {}, const RunOutcome& run = {}) {
    return {PassEnd::Failed, why, {}, run, std::move(detail), {}, {}};
  }
  static PassResult Cancelled(const RunOutcome& run = {}) {
    return {PassEnd::Cancelled, PassFailure::None, {}, run, {}, {}, {}};
  }
};

enum class BatchEnd {
  NothingToDo,     // empty source list
  Completed,       // every pass ran (some may have failed)
  Cancelled,       // a run was cancelled; the rest of the batch skipped
  EncoderMissing,  // the encoder could not be started
  NoOutputFolder,  // the output folder could not be created; nothing ran
  Aborted          // a failure outside the passes
};

struct BatchResult {
  BatchEnd End = BatchEnd::NothingToDo;
  bool AnyPassFailed = false;  // the end message is due
  int PassesRun = 0;           // conversion runs that ended by themselves
  std::string StartError;      // EncoderMissing: the system's reason, if any
  std::string OutputFolder;    // NoOutputFolder: the folder that could not be made
};

// What a batch tells its subscribers. Every call comes from the event loop.
// Why a converted file has no side thumbnail.
enum class ThumbnailLoss {
  NotMade,     // its run made no picture (failed, or ended at the batch's end)
  NoWorkFile,  // no file could be made for it (see the detail)
  NameTaken,   // a file the program did not make took its name meanwhile
  WriteError   // it could not be given its name (see the detail)
};

class IBatchEvents {
 public:
  virtual ~IBatchEvents() = default;
  virtual void BatchStarted(const BatchPlan& /*plan*/) {}
  virtual void PassStarted(const PlannedPass& /*pass*/) {}
  // The conversion run of the pass started with these arguments, writing
  // `workFile`, which gets the output's name when the file's last pass ends
  // well.
  virtual void ConversionStarted(const PlannedPass& /*pass*/,
                                 const std::vector<std::string>& /*arguments*/,
                                 const std::string& /*workFile*/) {}
  // The preview thumbnail of the pass can be read now; it is deleted when
  // this returns.
  virtual void PreviewReady(const PlannedPass& /*pass*/, const std::string& /*jpegPath*/) {}
  virtual void Progress(const PlannedPass& /*pass*/, const RunProgress& /*progress*/) {}
  virtual void PassEnded(const PlannedPass& /*pass*/, const PassResult& /*result*/) {}
  // The file of the pass was converted, but its side thumbnail was not
  // saved; `detail` holds the system's words, where there are any.
  virtual void SideThumbnailLost(const PlannedPass& /*pass*/, ThumbnailLoss /*why*/,
                                 const std::string& /*detail*/) {}
  virtual void BatchEnded(const BatchResult& /*result*/) {}
};

// Where a job is, as its one state machine (docs/ARCHITECTURE.md has the
// table of its moves).
enum class JobState {
  Idle,        // not started
  Probing,     // ffprobe looks into the file of the pass
  Converting,  // the pass's conversion runs (thumbnails beside it)
  Settling,    // the conversion ended; the preview is still awaited
  Ending,      // the batch is decided; thumbnail runs still end
  Ended
};

// Hands the passes of one plan out to the jobs that run it: a whole file
// at a time, in list order; files may be left out before the start.
class PlanQueue {
 public:
  explicit PlanQueue(BatchPlan plan) : plan_(std::move(plan)), taken_(plan_.Passes.size()) {}
  const BatchPlan& Plan() const { return plan_; }
  // Leaves every pass of source `fileIndex` out.
  void LeaveOut(int fileIndex);
  // The passes of the next file (indices into Plan().Passes), empty when
  // none is left or the queue was stopped.
  std::vector<std::size_t> TakeFile();
  // After a cancel or a missing encoder: nothing more is handed out.
  void Stop() { stopped_ = true; }
  // The first pass of the file TakeFile would hand out next, left in the
  // queue; null when none is left.
  const PlannedPass* NextFile() const;
  // A job looks into the next file while its own converts: the first to
  // claim a file probes it, and whichever job takes it uses what was found.
  bool ClaimProbe(int fileIndex);
  void KeepProbe(int fileIndex, const SourceProbe& probe);
  std::optional<SourceProbe> TakeProbe(int fileIndex);

 private:
  BatchPlan plan_;
  std::vector<bool> taken_;
  std::size_t next_ = 0;
  bool stopped_ = false;
  std::set<int> claimed_;
  std::map<int, SourceProbe> found_;
};

// Runs the passes a queue hands it, one at a time, on asynchronous runs,
// and reports what happens. Each source is probed once, before its first
// pass: the next file's while this one's conversion runs, as a probe's
// tenth of a second is much beside a short clip's encode. One without a
// moving picture is refused, one that cannot be read fails. For every pass the preview thumbnail,
// the side thumbnail and the conversion start together; the preview is shown when its run has
// ended, at most a second after it started. Every run writes a work file of its own, which takes
// the final name only when it ended well; nothing else is ever written or removed. The job owns
// cancellation: Cancel ends the running conversion, drops the file's work files and ends the batch.
class BatchJob {
 public:
  BatchJob(PlanQueue& queue, IEncoderRunner& runner, ITimers& timers, IFileOps& files,
           IBatchEvents& events);
  ~BatchJob();
  BatchJob(const BatchJob&) = delete;
  BatchJob& operator=(const BatchJob&) = delete;

  // Makes the output folder, removes the work files that programs killed
  // there left behind, and starts the first pass. BatchStarted is
  // reported first and BatchEnded last; a plan of no file reports nothing
  // and leaves the result NothingToDo.
  void Start();
  // True when a conversion was running and is now being ended; false when
  // there was none (the run had ended), and nothing changes.
  bool Cancel();
  // Ends the batch as soon as it can: the running conversion is cancelled
  // and no further pass starts (a program asked to quit).
  void Stop();
  bool Running() const { return running_; }
  JobState State() const;
  // A cancel is under way (in Probing or Converting).
  bool Cancelling() const { return cancelling_; }
  const BatchResult& Result() const { return result_; }

  static constexpr int PreviewWaitMs = 1000;

 private:
  void NextPass();
  bool StartPass(const PlannedPass& pass);
  bool RunPass(const PlannedPass& pass);
  void ProbeEnded(const SourceProbe& probe);
  void ProbeAhead();
  void AheadEnded(int fileIndex, const SourceProbe& probe);
  void DropAhead();
  void EndPassAtOnce(const PlannedPass& pass, PassResult result);
  void ConversionEnded(const RunOutcome& outcome);
  void PreviewLook();
  void TryEndPass();
  PassResult Judge(const RunOutcome& outcome);
  // Gives the work file the plan's name, or when another program took it
  // meanwhile the next free number, as the plan would have given.
  PublishResult PublishOutput(std::string& publishedAs);
  // The output's length against its source's: none when it is whole.
  std::optional<SourceDamage> ShortBy(const IWorkFile& work) const;
  void StartPreview();
  void StartThumbnail(EncoderRunKind kind);
  void EndThumbnails(bool dropWhatTheyWrote);
  void Finish(BatchEnd end);
  void MaybeEnd();
  template <typename F>
  std::function<void(const RunOutcome&)> Later(F step);

  PlanQueue& queue_;
  IEncoderRunner& runner_;
  ITimers& timers_;
  IFileOps& files_;
  IBatchEvents& events_;
  BatchResult result_;
  bool running_ = false;
  std::optional<BatchEnd> ending_;  // the batch ends once its thumbnail runs have
  std::shared_ptr<void> endTimer_;

  std::vector<std::size_t> file_;  // the passes of the file in progress
  std::size_t nextOfFile_ = 0;
  const PlannedPass* pass_ = nullptr;
  // What the outputs of the file in progress name their source by
  // (OutputMark.h), read once, at its first pass.
  std::string fingerprint_;
  // The probe of the file in progress, once it has answered.
  std::optional<SourceProbe> probe_;
  std::unique_ptr<IEncoderProcess> probing_;
  // The probe of the next file, started while this one converts; when the
  // job takes that file before it has answered, it becomes `probing_` and
  // is awaited.
  struct Ahead {
    int FileIndex = -1;
    std::unique_ptr<IEncoderProcess> Process;
    bool Awaited = false;
  };
  Ahead ahead_;
  // A probe ahead that the end of the batch dropped, until it has ended.
  std::unique_ptr<IEncoderProcess> dropped_;
  int droppedFile_ = -1;
  // What the file's conversion passes write; it becomes the output.
  std::unique_ptr<IWorkFile> work_;
  std::unique_ptr<IEncoderProcess> conversion_;
  std::optional<PassResult> conversionResult_;
  bool cancelling_ = false;
  bool stopping_ = false;

  // The preview of the pass in progress: looked for once, when its run has
  // ended or a second after it started.
  std::shared_ptr<void> previewTimer_;
  bool previewLooked_ = true;
  bool previewOfThisPass_ = false;
  bool previewWaits_ = false;  // for the late one of an earlier pass to end

  // Thumbnail runs still going: side thumbnails and the preview.
  struct Thumbnail {
    std::unique_ptr<IEncoderProcess> Process;
    EncoderRunKind Kind = EncoderRunKind::SideThumbnail;
    std::string Output;               // the final name
    std::string SourceFingerprint;    // its mark names its source
    std::unique_ptr<IWorkFile> Work;  // a side thumbnail's; the preview writes its own
    bool Ended = false;
    bool RemoveOnEnd = false;
    bool Whole = false;            // ended well with a picture
    std::optional<bool> FileDone;  // whether its file was converted, once known
    PlannedPass Pass;              // told when it is lost
  };
  void SettleSideThumbnail(Thumbnail& t);
  std::shared_ptr<Thumbnail> side_;  // of the pass in progress
  std::vector<std::shared_ptr<Thumbnail>> thumbnails_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tarnick
