#pragma once

#include <set>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "engine/BatchSession.h"
#include "engine/ConversionSettings.h"

namespace tarnick {

// What the command line hands to a batch: the same value the window hands.
struct ConsoleBatchInput {
  std::vector<std::string> Sources;
  ConversionSettings Settings;
  std::string ScratchFolder;
  std::string EncoderFolder;  // looked in before PATH; empty: PATH only
  // Paths that named nothing to convert: each counts as a failed file.
  std::vector<std::string> MissingPaths;
  // Sources named as files: one of them not converted fails the batch.
  std::set<std::string> Named;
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
// was up to date or skipped as no video), 1 when one failed, was refused or
// cancelled, or a path named nothing, 128 + the signal when interrupted by SIGINT, SIGTERM,
// SIGHUP (the runs in progress are ended and their partial outputs removed,
// as the cancel button does). The summary goes to standard output, the
// failures to standard error. With several jobs, files are handed out in
// list order from one plan, on one event loop; every output name is decided
// before any run starts, so the outputs are those of one job at a time.
int RunConsoleBatch(ConsoleBatchInput input, const CliEnvironment& env,
                    const ConsoleBatchOptions& options = {});

// The places in the source list of the files the user named itself.
std::set<int> NamedIndexes(const ConsoleBatchInput& input);
// "3 converted, 1 failed, 0 skipped", and ", 1 converted from a damaged
// source" and ", 1 cancelled" when one was.
std::string SummaryLine(const BatchCounts& counts);
// The exit code of a batch: 128 + the signal that interrupted it, else 0
// when it succeeded, else 1.
int ExitCodeOf(const SessionResult& result, int interruptSignal);

}  // namespace tarnick
