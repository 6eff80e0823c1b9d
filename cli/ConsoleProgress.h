#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "cli/BatchReport.h"
#include "engine/BatchJob.h"

namespace tarnick {

// A batch job's events on the console: each becomes a line (or a redraw)
// of the batch report, which several jobs share, and the record of its file.
class ConsoleProgress : public IBatchEvents {
 public:
  explicit ConsoleProgress(BatchReport& report, bool verbose = false)
      : report_(report), verbose_(verbose) {}

  void PassStarted(const PlannedPass& pass) override;
  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& line,
                         const std::string& workFile) override;
  void Progress(const PlannedPass& pass, const RunProgress& progress) override;
  void PassEnded(const PlannedPass& pass, const PassResult& result) override;
  void BatchEnded(const BatchResult& result) override;

  // A run failed and its messages are in the log.
  bool EncoderFailed() const { return encoderFailed_; }
  // Called when the job's batch has ended.
  std::function<void()> OnBatchEnded;

  // The words for a refused pass, and for a failed one (the encoder's own
  // last line where it ended with an error).
  static std::string RefusalText(PassRefusal why);
  static std::string FailureText(const PassResult& result);

 private:
  BatchReport& report_;
  bool verbose_;
  std::map<std::string, double> durations_;  // per source, from its first pass
  bool durationTold_ = false;
  bool encoderFailed_ = false;
};

}  // namespace tarnick
