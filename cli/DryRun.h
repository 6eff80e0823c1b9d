#pragma once

#include <ostream>

#include "cli/CliBatch.h"

namespace tarnick {

enum class DryRunStyle {
  Adapted,   // every run of each file as it would run, quoted for a shell
  Described  // the conversion lines as the user reads them, before adapting
};

// The batch of the run, with a runner that records instead of running: one
// line per run in batch order, from the same plan, probes and verdicts, so
// the output names (numbered duplicates, refused files) and the files that
// would not be converted are exactly the batch's. Nothing is started but
// ffprobe and the encoder's list of its encoders, no folder is made, no
// file is written or deleted. A file that would not be converted is named
// on `err`; the exit code is the run's for the same outcome.
int PrintDryRun(const ConsoleBatchInput& input, std::ostream& out, std::ostream& err,
                DryRunStyle style);

}  // namespace tarnick
