#pragma once

#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "engine/ConversionSettings.h"

namespace tarnick {

// What the command line hands to a batch: the same value the window hands.
struct ConsoleBatchInput {
  std::vector<std::string> Sources;
  ConversionSettings Settings;
  std::string ScratchFolder;
  std::string EncoderFolder;  // looked in before PATH; empty: PATH only
};

// How the console batch runs and reports.
struct ConsoleBatchOptions {
  int Jobs = 1;               // files converted at once (at least 1)
  bool SkipExisting = false;  // leave out a file whose output is newer than it
  bool NoOverwrite = false;   // leave out a file whose output exists at all
  bool Quiet = false;         // no progress and no summary
  bool Verbose = false;       // each conversion line, and the encoder log kept
  bool Json = false;          // events on standard output, the progress on standard error
};

// Runs the batch and gives the exit code: 0 when every file converted (or
// was up to date), 1 when one failed or a path named nothing
// (`missingPaths`), 128 + the signal when interrupted by SIGINT, SIGTERM,
// SIGHUP (the runs in progress are ended and their partial outputs removed,
// as the cancel button does). The summary goes to standard output, the
// failures to standard error. With several jobs, files are handed out in
// list order from one plan, on one event loop; every output name is decided
// before any run starts, so the outputs are those of one job at a time.
int RunConsoleBatch(const ConsoleBatchInput& input, int missingPaths, const CliEnvironment& env,
                    const ConsoleBatchOptions& options = {});

}  // namespace tarnick
