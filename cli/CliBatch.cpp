#include "cli/CliBatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>

#include "cli/BatchReport.h"
#include "cli/ConsoleProgress.h"
#include "cli/TerminalLine.h"
#include "engine/BatchJob.h"
#include "engine/CommandLine.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "platform/QuitSignals.h"

namespace tarnick {
namespace {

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
  std::error_code e;
  return std::filesystem::symlink_status(std::filesystem::path(path), e).type() !=
         std::filesystem::file_type::not_found;
}

BatchPlan PlanOf(const ConsoleBatchInput& input, const IFileOps& files) {
  BatchPlan plan =
      MakeBatchPlan(input.Sources, input.Settings, input.ScratchFolder, files, NativePathStyle);
  // The console shows no picture: no preview is made.
  plan.PreviewPath.clear();
  return plan;
}

// One job of the batch: its own encoder processes, log, progress file and
// pass statistics; the plan's queue, the report and the event loop are
// shared.
struct Job {
  Job(PlanQueue& queue, ITimers& timers, IFileOps& files, BatchReport& report,
      const ConsoleBatchInput& input, std::string log, bool verbose, int& running, QEventLoop& loop)
      : LogPath(std::move(log)),
        Runner(input.EncoderFolder, LogPath, true),
        Events(report, verbose),
        Run(queue, Runner, timers, files, Events) {
    // The loop ends once every job has ended.
    Events.OnBatchEnded = [&running, &loop] {
      if (--running == 0) loop.quit();
    };
  }
  std::string LogPath;
  EncoderRunner Runner;
  ConsoleProgress Events;
  BatchJob Run;
};

}  // namespace

int RunConsoleBatch(const ConsoleBatchInput& input, int missingPaths, const CliEnvironment& env,
                    const ConsoleBatchOptions& options) {
  if (input.Sources.empty()) {
    env.Err << "tarnick-cli: no files to convert\n";
    return ExitFailed;
  }
  std::ostream& human = options.Json ? env.Err : env.Out;
  ReportStreams streams;
  streams.Progress = options.Quiet ? nullptr : &human;
  streams.Err = &env.Err;
  streams.Json = options.Json ? &env.Out : nullptr;
  streams.Terminal = options.Json ? env.ErrIsTerminal : env.OutIsTerminal;
  if (streams.Terminal) {
    // Standard output, or standard error beside --json: the stream drawn on.
    const int drawnOn = options.Json ? 2 : 1;
    streams.Columns = [drawnOn] { return TerminalColumns(drawnOn); };
  }
  const int fileCount = static_cast<int>(input.Sources.size());
  BatchReport report(streams, fileCount, input.Settings.Passes(), BatchReport::SteadySeconds);

  // Every name is decided before the first run, whatever runs first.
  FileOps files;
  PlanQueue queue(PlanOf(input, files));
  const BatchPlan& plan = queue.Plan();
  // Files left out before any run, for an output already there.
  int leftAlone = 0;
  if (options.SkipExisting || options.NoOverwrite) {
    for (std::size_t i = 0; i < plan.Outputs.size(); ++i) {
      const std::string& source = input.Sources[i];
      const std::string& output = plan.Outputs[i];
      if (output.empty()) continue;
      std::string reason;
      if (options.SkipExisting && NewerThan(output, source))
        reason = "skipped: the output is newer than the source";
      else if (options.NoOverwrite && Exists(output))
        reason = "skipped: the output exists";
      else
        continue;
      queue.LeaveOut(static_cast<int>(i));
      ++leftAlone;
      report.Skip(static_cast<int>(i),
                  ExtractFileName(NativePathStyle, source) + " -> " +
                      ExtractFileName(NativePathStyle, output),
                  source, output, reason);
    }
  }

  const EncoderLocation encoder = LocateEncoder(input.EncoderFolder);
  // Asked once here, before the first run.
  if (!encoder.Path.empty()) ProbeEncoders(encoder.Path);

  const int toRun = fileCount - leftAlone;
  const int jobCount = std::max(1, std::min(options.Jobs, toRun));
  const std::string logBase = "cli-" + std::to_string(QCoreApplication::applicationPid());
  // Logs are kept only when they tell of a failure; a few of the latest do.
  PruneConsoleLogs();
  QtTimers timers;
  QEventLoop loop;
  int running = jobCount;
  std::vector<std::unique_ptr<Job>> jobs;
  for (int k = 0; k < jobCount; ++k) {
    const std::string log =
        EncoderLogPath(logBase + (k == 0 ? "" : "-" + std::to_string(k + 1)) + ".log");
    jobs.push_back(std::make_unique<Job>(queue, timers, files, report, input, log, options.Verbose,
                                         running, loop));
  }

  // A quit request (Ctrl-C, SIGTERM, a closed terminal, a reader that
  // closed the output) is a cancel: the work files go and no further file
  // is handed out.
  int interruptSignal = 0;
  InstallQuitSignalHandler(
      [&] {
        if (interruptSignal == 0) interruptSignal = LastQuitSignal();
        for (auto& j : jobs) j->Run.Stop();
      },
      true);
  for (auto& j : jobs) j->Run.Start();
  if (running > 0) loop.exec();
  report.Finish();

  int converted = 0, failed = 0, skipped = missingPaths, notVideos = 0;
  std::string failures;
  std::set<std::string> failedLogs;
  for (const FileRecord& r : report.Records()) {
    switch (r.Status) {
      case FileStatus::Converted:
        ++converted;
        break;
      case FileStatus::Failed:
        ++failed;
        failures += "  " + PrintableText(r.Source) + ": " + PrintableText(r.Reason) + "\n";
        if (!r.LogPath.empty()) failedLogs.insert(r.LogPath);
        break;
      case FileStatus::Skipped:
        notVideos += r.NotAVideo ? 1 : 0;
        ++skipped;
        break;
      case FileStatus::Cancelled:
      case FileStatus::Pending:
        ++skipped;
        break;
    }
  }

  bool allCompleted = true;
  bool encoderMissing = false, aborted = false;
  std::string startError, unmadeFolder;
  for (auto& j : jobs) {
    const BatchEnd end = j->Run.Result().End;
    allCompleted = allCompleted && end == BatchEnd::Completed;
    encoderMissing = encoderMissing || end == BatchEnd::EncoderMissing;
    if (end == BatchEnd::EncoderMissing && startError.empty())
      startError = j->Run.Result().StartError;
    aborted = aborted || end == BatchEnd::Aborted;
    if (end == BatchEnd::NoOutputFolder) unmadeFolder = j->Run.Result().OutputFolder;
  }
  if (!unmadeFolder.empty()) {
    std::error_code why;
    std::filesystem::create_directories(unmadeFolder, why);
    report.Warning("the output folder " + unmadeFolder + " could not be created" +
                   (why ? ": " + why.message() : std::string()) + "; nothing was converted");
  }
  if (encoderMissing)
    report.Warning("the encoder (ffmpeg) could not be started" +
                   (startError.empty() ? "" : ": " + startError) +
                   "; the batch is stopped (looked in: " + encoder.SearchText + ")");
  if (aborted) report.Warning("an error of unknown cause occurred; the batch is stopped");

  std::string keptLogs;
  for (auto& j : jobs) {
    // A log is kept only when it tells something.
    const bool keep =
        options.Verbose || (j->Events.EncoderFailed() && failedLogs.count(j->LogPath));
    if (keep)
      keptLogs += "encoder log: " + PrintableText(j->LogPath) + "\n";
    else
      QFile::remove(QString::fromStdString(j->LogPath));
  }
  InstallQuitSignalHandler(nullptr);

  int code = ExitConverted;
  if (interruptSignal != 0) code = 128 + interruptSignal;
  // Files left out for what they are (output there, no video) fail nothing.
  else if (!allCompleted || failed > 0 || skipped - leftAlone - notVideos > 0)
    code = ExitFailed;

  if (!options.Quiet)
    human << converted << " converted, " << failed << " failed, " << skipped << " skipped\n"
          << std::flush;
  env.Err << failures << keptLogs << std::flush;
  report.Summary(converted, failed, skipped, code,
                 std::vector<std::string>(failedLogs.begin(), failedLogs.end()));
  env.Out.flush();
  return code;
}

}  // namespace tarnick
