#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/BatchJob.h"
#include "platform/EncoderLocator.h"

class QTemporaryDir;

namespace tarnick {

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
  std::string EncoderSearchText() const override;

  // The encoder, empty when there is none; looked for at the first run and
  // kept for the runner's life.
  std::string EncoderPath() const;

  static constexpr int KillAfterMs = 3000;
  static constexpr int ProgressPollMs = 250;

  class Process;

 private:
  const EncoderLocation& Location() const;

  std::string encoderFolder_;
  mutable std::optional<EncoderLocation> location_;
  std::string logPath_;
  bool reportProgress_;
  // Two-pass statistics live here from the first pass to the last.
  std::shared_ptr<QTemporaryDir> passLogDir_;
  std::unique_ptr<QTemporaryDir> progressDir_;
};

// The private folder of a two-pass run's statistics, as a QTemporaryDir
// template in the temporary folder; the statistics are "<folder>/pass".
inline constexpr const char* PassLogFolderTemplate = "tarnick-pass-XXXXXX";
inline constexpr const char* PassLogName = "pass";

// The one-shot timers of the Qt event loop.
class QtTimers : public ITimers {
 public:
  std::shared_ptr<void> After(int milliseconds, std::function<void()> call) override;
};

// A log file of the encoder's messages in the user's private cache folder.
std::string EncoderLogPath(const std::string& name);
// Where the program keeps the encoder's messages of the last batches.
std::string DefaultEncoderLogPath();

}  // namespace tarnick
