#pragma once

#include <map>
#include <optional>
#include <string>

#include "cli/BatchReport.h"
#include "engine/BatchJob.h"

namespace tarnick {

// A batch's events on the console: each becomes a line (or a redraw) of the
// batch report. One subscriber serves every job of the batch.
class ConsoleProgress : public IBatchEvents {
 public:
  explicit ConsoleProgress(BatchReport& report, bool verbose = false)
      : report_(report), verbose_(verbose) {}

  void PassStarted(const PlannedPass& pass) override;
  void ConversionStarted(const PlannedPass& pass, const std::vector<std::string>& line,
                         const std::string& workFile) override;
  void Progress(const PlannedPass& pass, const RunProgress& progress) override;
  void PassEnded(const PlannedPass& pass, const PassResult& result) override;
  void SideThumbnailLost(const PlannedPass& pass, ThumbnailLoss why,
                         const std::string& detail) override;

 private:
  BatchReport& report_;
  bool verbose_;
  std::map<std::string, double> durations_;  // per source, from its first pass
  std::map<int, bool> durationTold_;         // per running file
};

}  // namespace tarnick
