/*
 * Runs one conversion batch inside a Qt event loop and turns its outcome into the console's
 * summary and exit code. A BatchReport, fed through ConsoleProgress subscribed to the
 * BatchSession, draws the progress. Files whose output is already there are left out before Start,
 * and a quit signal stops the batch while the loop runs. With --json the human text goes to
 * standard error, so standard output carries only the JSON events.
 */
#include "cli/CliBatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>

#include "cli/BatchReport.h"
#include "cli/ConsoleProgress.h"
#include "cli/TerminalLine.h"
#include "engine/BatchSession.h"
#include "engine/CommandLine.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "platform/QuitSignals.h"
#include "platform/WorkFile.h"

namespace tarnick {
namespace {

// Strictly newer: equal times, an output that is no regular file, or a time that cannot be read
// all give false, and the file is converted again.
bool NewerThan(const std::string& output, const std::string& source) {
  namespace fs = std::filesystem;
  std::error_code e1, e2;
  if (!fs::is_regular_file(fs::path(output), e1)) return false;
  const auto out = fs::last_write_time(fs::path(output), e1);
  const auto in = fs::last_write_time(fs::path(source), e2);
  return !e1 && !e2 && out > in;
}

// Anything at that name, a dangling link too: the encoder would write
// through it or over it.
bool Exists(const std::string& path) {
  // symlink_status does not follow the link, so a link whose target is gone still counts as
  // existing.
  std::error_code e;
  return std::filesystem::symlink_status(std::filesystem::path(path), e).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

// Failed, refused and missing files are counted together: 3 converted, 1 failed, 1 refused and 0
// missing give "3 converted, 2 failed, 0 skipped" when none were skipped.
std::string SummaryLine(const BatchCounts& c) {
  std::string line = std::to_string(c.Converted) + " converted, " +
                     std::to_string(c.Failed + c.Refused + c.Missing) + " failed, " +
                     std::to_string(c.Skipped) + " skipped";
  if (c.Damaged > 0) line += ", " + std::to_string(c.Damaged) + " converted from a damaged source";
  if (c.Cancelled > 0) line += ", " + std::to_string(c.Cancelled) + " cancelled";
  return line;
}

// A path that appears several times in the list puts each of its positions in the set.
std::set<int> NamedIndexes(const ConsoleBatchInput& input) {
  std::set<int> named;
  for (std::size_t i = 0; i < input.Sources.size(); ++i)
    if (input.Named.count(input.Sources[i])) named.insert(static_cast<int>(i));
  return named;
}

// A signal wins over the result: an interrupt by SIGINT (2) exits with 130, whatever was
// converted.
int ExitCodeOf(const SessionResult& result, int interruptSignal) {
  if (interruptSignal != 0) return 128 + interruptSignal;
  return result.Succeeded() ? ExitConverted : ExitFailed;
}

int RunConsoleBatch(ConsoleBatchInput input, const CliEnvironment& env,
                    const ConsoleBatchOptions& options) {
  // An empty list is a failed batch, not a usage error.
  if (input.Sources.empty()) {
    env.Err << "tarnick-cli: no files to convert\n";
    return ExitFailed;
  }
  std::ostream& human = options.Json ? env.Err : env.Out;
  ReportStreams streams;
  streams.Progress = options.Quiet ? nullptr : &human;
  streams.Err = &env.Err;
  streams.Json = options.Json ? &env.Out : nullptr;
  // The terminal test follows the stream the drawing goes to, not the one the JSON goes to.
  streams.Terminal = options.Json ? env.ErrIsTerminal : env.OutIsTerminal;
  if (streams.Terminal) {
    // Standard output, or standard error beside --json: the stream drawn on.
    const int drawnOn = options.Json ? 2 : 1;
    streams.Columns = [drawnOn] { return TerminalColumns(drawnOn); };
  }
  const int fileCount = static_cast<int>(input.Sources.size());
  BatchReport report(streams, fileCount, input.Settings.Passes(), BatchReport::SteadySeconds);
  for (const std::string& path : input.MissingPaths) report.Missing(path);

  const EncoderLocation encoder = LocateEncoder(input.EncoderFolder);
  // Asked once here, before the first run.
  if (!encoder.Path.empty()) ProbeEncoders(encoder.Path);
  // Each job has a log named after the process id: with id 4242, job 0 writes cli-4242.log and job
  // 1 writes cli-4242-2.log.
  const std::string logBase = "cli-" + std::to_string(QCoreApplication::applicationPid());
  // Logs are kept only when they tell of a failure; a few of the latest do.
  PruneConsoleLogs();

  if (OthersMayRenameIn(input.Settings.OutputFolder))
    env.Err << "tarnick-cli: warning: other users may rename files in "
            << PrintableText(input.Settings.OutputFolder)
            << " (it is not sticky); each output is checked to be the file written before it "
               "takes its name\n";

  SessionInput session;
  session.Named = NamedIndexes(input);
  // The list moves on: the session keeps it (a copy of 100,000 paths is
  // memory the first file waits for).
  session.Sources = std::move(input.Sources);
  session.Settings = input.Settings;
  // The console shows no picture: no preview is made.
  session.MissingPaths = input.MissingPaths;
  session.Jobs = options.Jobs;
  session.Logs = options.Verbose ? LogPolicy::KeepAll : LogPolicy::KeepFailed;
  FileOps files;
  QtTimers timers;
  // The runner factory reads input.EncoderFolder at every call; it is still valid because only
  // Sources was moved out of input.
  BatchSession batch(
      std::move(session),
      [&](int job) {
        JobRunner r;
        r.LogPath =
            EncoderLogPath(logBase + (job == 0 ? "" : "-" + std::to_string(job + 1)) + ".log");
        r.Runner = std::make_unique<EncoderRunner>(input.EncoderFolder, r.LogPath, true);
        return r;
      },
      timers, files, NativePathStyle);
  ConsoleProgress progress(report, options.Verbose);
  batch.Subscribe(progress);

  // Files left out before any run, for an output already there.
  const BatchPlan& plan = batch.Plan();
  // When both options apply, --skip-existing is tested first, so a newer output is reported as
  // newer, not as existing.
  if (options.SkipExisting || options.NoOverwrite) {
    for (std::size_t i = 0; i < plan.Outputs.size(); ++i) {
      // The source is taken from the batch's result because input.Sources has already been moved
      // into the session.
      const std::string& source = batch.Result().Files[i].Source;
      const std::string& output = plan.Outputs[i];
      // An empty planned output is passed over and never left out here.
      if (output.empty()) continue;
      LeftOut why = LeftOut::None;
      if (options.SkipExisting && NewerThan(output, source))
        why = LeftOut::OutputNewer;
      else if (options.NoOverwrite && Exists(output))
        why = LeftOut::OutputExists;
      else
        continue;
      batch.LeaveOut(static_cast<int>(i), why);
      report.Skip(static_cast<int>(i),
                  ExtractFileName(NativePathStyle, source) + " -> " +
                      ExtractFileName(NativePathStyle, output),
                  source, output, why);
    }
  }

  // A quit request (Ctrl-C, SIGTERM, a closed terminal, a reader that
  // closed the output) is a cancel: the work files go and no further file
  // is handed out.
  int interruptSignal = 0;
  InstallQuitSignalHandler(
      [&] {
        // Only the first signal is kept for the exit code; later ones only call Stop again.
        if (interruptSignal == 0) interruptSignal = LastQuitSignal();
        batch.Stop();
      },
      true);
  QEventLoop loop;
  batch.OnEnded = [&loop](const SessionResult&) { loop.quit(); };
  batch.Start();
  // A batch that already ended during Start would never call OnEnded again, so the loop is entered
  // only while it runs.
  if (batch.Running()) loop.exec();
  // The handler is removed once the loop is over, so a later signal no longer reaches the batch.
  InstallQuitSignalHandler(nullptr);
  // The drawing is ended before the closing warnings, so they are not written into the redrawn
  // lines.
  report.Finish();

  const SessionResult& result = batch.Result();
  switch (result.End) {
    case BatchEnd::NoOutputFolder: {
      std::error_code why;
      // The folder is tried again only to get the system's reason for the message.
      std::filesystem::create_directories(result.OutputFolder, why);
      report.Warning("the output folder " + result.OutputFolder + " could not be created" +
                     (why ? ": " + why.message() : std::string()) + "; nothing was converted");
      break;
    }
    case BatchEnd::EncoderMissing:
      report.Warning("the encoder (ffmpeg) could not be started" +
                     (result.StartError.empty() ? "" : ": " + result.StartError) +
                     "; the batch is stopped (looked in: " + encoder.SearchText + ")");
      break;
    case BatchEnd::Aborted:
      report.Warning("an error of unknown cause occurred; the batch is stopped");
      break;
    default:
      break;
  }

  std::string failures;
  // Failed and refused files are listed on standard error, each with the reason its record gives.
  for (const FileRecord& r : report.Records())
    if (r.Verdict == FileVerdict::Failed || r.Verdict == FileVerdict::Refused)
      failures += "  " + PrintableText(r.Source) + ": " + PrintableText(r.Reason) + "\n";
  std::string keptLogs;
  for (const std::string& log : result.KeptLogs)
    keptLogs += "encoder log: " + PrintableText(log) + "\n";

  const int code = ExitCodeOf(result, interruptSignal);
  // The summary goes to the human stream, which is standard error under --json, and is left out
  // with --quiet.
  if (!options.Quiet) human << SummaryLine(result.Counts) << "\n" << std::flush;
  env.Err << failures << keptLogs << std::flush;
  // The JSON summary comes last, after the human text, and carries the same exit code that is
  // returned.
  report.Summary(result, code);
  env.Out.flush();
  return code;
}

}  // namespace tarnick
