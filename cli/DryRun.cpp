/*
 * Runs the real BatchSession with a RecordingRunner and DryFileOps in place of running encoders
 * and changing files, so the plan, output names and verdicts are the batch's own while each run is
 * printed. DryRunReport names each file that did not end Done on the error stream. A local
 * QEventLoop waits for the session's end, and the exit code comes from the session result.
 */
#include "cli/DryRun.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <set>

#include "cli/Reasons.h"
#include "engine/BatchSession.h"
#include "engine/CommandLine.h"
#include "engine/EncoderArguments.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderRunner.h"
#include "platform/RecordingRunner.h"

namespace tarnick {
namespace {

// What the dry run says of each file that would not be converted, as the
// batch says it.
class DryRunReport : public IBatchEvents {
 public:
  explicit DryRunReport(std::ostream& err) : err_(err) {}
  void PassEnded(const PlannedPass& pass, const PassResult& result) override {
    // told_ keeps a file to one line even when more than one of its passes ends otherwise than
    // Done.
    if (result.End == PassEnd::Done || !told_.insert(pass.FileIndex).second) return;
    err_ << "tarnick-cli: " << PrintableText(pass.Source) << ": " << FailureText(result) << "\n";
  }

 private:
  std::ostream& err_;
  std::set<int> told_;
};

}  // namespace

int PrintDryRun(const ConsoleBatchInput& input, std::ostream& out, std::ostream& err,
                DryRunStyle style) {
  // An empty list fails before the encoder is looked for.
  if (input.Sources.empty()) {
    err << "tarnick-cli: no files to convert\n";
    return ExitFailed;
  }
  const EncoderLocation found = LocateEncoder(input.EncoderFolder);
  // A missing encoder is only told, and only in the adapted style; the batch still runs and
  // decides each file.
  if (found.Path.empty() && style == DryRunStyle::Adapted)
    err << "tarnick-cli: the encoder (ffmpeg) was not found: " << found.SearchText << "\n";
  else if (style == DryRunStyle::Adapted)
    err << "tarnick-cli: each output is written to a work file beside it and renamed when its "
           "run ends well; the lines name the output itself\n";

  SessionInput session;
  session.Sources = input.Sources;
  session.Settings = input.Settings;
  session.MissingPaths = input.MissingPaths;
  session.Named = NamedIndexes(input);
  DryFileOps files;
  QtTimers timers;
  // The adapted style prints every run quoted for a shell; the described style prints only
  // conversion runs, and other kinds print nothing.
  auto record = [&](const EncoderRun& run, const std::vector<std::string>& line) {
    if (style == DryRunStyle::Adapted)
      out << ShellQuoted(line) << '\n';
    else if (run.Kind == EncoderRunKind::Conversion)
      out << PrintableText(DescribedLine(run, NativePathStyle)) << '\n';
  };
  // The job number is ignored: every job gets its own recorder with the same encoder folder and
  // the same record callback.
  BatchSession batch(
      std::move(session),
      [&](int) {
        // The lines are those of a batch that reports its progress, as the
        // console's does.
        return JobRunner{std::make_unique<RecordingRunner>(input.EncoderFolder, true, record), ""};
      },
      timers, files, NativePathStyle);
  DryRunReport report(err);
  batch.Subscribe(report);
  QEventLoop loop;
  batch.OnEnded = [&loop](const SessionResult&) { loop.quit(); };
  batch.Start();
  // Start may end the session before it returns, and OnEnded's quit would then come before exec
  // and leave the loop waiting; so the loop runs only while the batch still runs.
  if (batch.Running()) loop.exec();
  out.flush();
  err.flush();
  return ExitCodeOf(batch.Result(), 0);
}

}  // namespace tarnick
