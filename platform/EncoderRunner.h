#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/BatchJob.h"
#include "platform/EncoderLocator.h"

class QProcess;
class QString;
class QTemporaryDir;

namespace tarnick {

class PrivateFolder;

// Runs the encoder as hidden child processes on QProcess, never through a
// shell and never waited for: each run's end comes as a call from the event
// loop. Every run reads its standard input from the null device and ends
// with the program, even one killed outright. The argument list is built
// here, once, for the installed encoder.
class EncoderRunner : public IEncoderRunner {
 public:
  // The conversions' messages are appended to `logPath` (emptied here),
  // bounded, after the line that ran. With `reportProgress` conversions
  // report how far they are.
  EncoderRunner(std::string encoderFolder, std::string logPath, bool reportProgress = false);
  ~EncoderRunner() override;
  EncoderRunner(const EncoderRunner&) = delete;
  EncoderRunner& operator=(const EncoderRunner&) = delete;

  std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks callbacks) override;
  std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                         std::function<void(const SourceProbe&)> done) override;
  std::string EncoderSearchText() const override;

  // The encoder, empty when there is none; looked for at the first run and
  // kept for the runner's life.
  std::string EncoderPath() const;
  // Where the conversions' messages go.
  const std::string& LogPath() const { return logPath_; }
  // The runner's own folder for what its runs write besides the outputs
  // (pass statistics, progress, a preview): no other runner or program
  // shares it, and it goes with the runner. Empty when none could be made.
  std::string PrivateFolderPath() const;

  static constexpr int KillAfterMs = 3000;
  static constexpr int ProgressPollMs = 250;

  class Process;

 private:
  const EncoderLocation& Location() const;
  // A run's private places: two-pass statistics, the progress report.
  RunPlaces PlacesFor(const EncoderRun& run, std::shared_ptr<QTemporaryDir>& passLogDir);
  void StartConversionProcess(QProcess* p, const std::vector<std::string>& line,
                              const RunPlaces& places, std::shared_ptr<QTemporaryDir> passLogDir,
                              std::function<void(const RunProgress&)> progress,
                              std::function<void(const RunOutcome&)> end);
  QString PrivatePlace(const char* name) const;

  std::string encoderFolder_;
  mutable std::optional<EncoderLocation> location_;
  mutable std::optional<std::string> probe_;  // ffprobe, found at the first probe
  std::string logPath_;
  bool reportProgress_;
  std::unique_ptr<PrivateFolder> private_;
  // Two-pass statistics live here from the first pass to the last.
  std::shared_ptr<QTemporaryDir> passLogDir_;
  std::unique_ptr<QTemporaryDir> progressDir_;
};

// The folder of a two-pass run's statistics, as a QTemporaryDir template in
// the runner's private folder; the statistics are "<folder>/pass".
inline constexpr const char* PassLogFolderTemplate = "pass-XXXXXX";
// The progress report's folder and file, in the private folder.
inline constexpr const char* ProgressFolderTemplate = "progress-XXXXXX";
inline constexpr const char* ProgressFileName = "progress.txt";
inline constexpr const char* PassLogName = "pass";

// The one-shot timers of the Qt event loop.
class QtTimers : public ITimers {
 public:
  std::shared_ptr<void> After(int milliseconds, std::function<void()> call) override;
};

// A log file of the encoder's messages in the user's private cache folder.
std::string EncoderLogPath(const std::string& name);
// A new log file of its own in the same folder, "<prefix>-XXXXXX.log",
// for one window's batch; empty when none could be made. Only the newest
// `keep` logs of that prefix are kept: the older ones go.
std::string NewEncoderLogPath(const std::string& prefix, int keep = 10);
// The console's kept logs, "cli-<pid>.log" and "cli-<pid>-<job>.log": only
// the newest `keep` of the programs no longer running stay; a running
// program's log is never taken from it.
void PruneConsoleLogs(int keep = 10);

}  // namespace tarnick
