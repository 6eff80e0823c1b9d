/*
 * Turns the events of one console batch into BatchReport calls. durations_ keeps each source's
 * length once a run reports it, so a second pass of the same source starts with a known length.
 * durationTold_, keyed by file index, is set at ConversionStarted, checked in Progress so the
 * length is told once per run, and dropped at PassEnded.
 */
#include "cli/ConsoleProgress.h"

#include "cli/Reasons.h"

#include "engine/CommandLine.h"

namespace tarnick {

void ConsoleProgress::PassStarted(const PlannedPass& pass) {
  report_.PassStarted(pass.FileIndex, pass.Pass, pass.Label(NativePathStyle), pass.Source,
                      pass.Output);
}

void ConsoleProgress::ConversionStarted(const PlannedPass& pass,
                                        const std::vector<std::string>& line, const std::string&) {
  if (verbose_) report_.Warning("run: " + ShellQuoted(line));
  // A second pass knows the length from the first.
  auto known = durations_.find(pass.Source);
  durationTold_[pass.FileIndex] = known != durations_.end();
  report_.RunStarted(pass.FileIndex, known != durations_.end()
                                         ? std::optional<double>(known->second)
                                         : std::nullopt);
}

void ConsoleProgress::Progress(const PlannedPass& pass, const RunProgress& progress) {
  // operator[] adds a false entry if no ConversionStarted came first for this file.
  bool& told = durationTold_[pass.FileIndex];
  if (progress.DurationSeconds && !told) {
    told = true;
    durations_[pass.Source] = *progress.DurationSeconds;
    report_.DurationFound(pass.FileIndex, *progress.DurationSeconds);
  }
  if (progress.EncodedSeconds)
    report_.RunProgress(pass.FileIndex, *progress.EncodedSeconds, progress.Fps);
}

void ConsoleProgress::PassEnded(const PlannedPass& pass, const PassResult& result) {
  durationTold_.erase(pass.FileIndex);
  // A pass that ended before its run started has no time of its own.
  const bool ran = result.Run.Started || result.Failure == PassFailure::EncoderNotStarted;
  if (result.End == PassEnd::Refused || (result.End == PassEnd::Failed && !ran))
    report_.PassNotRun(pass.FileIndex, result);
  else
    report_.RunEnded(pass.FileIndex, result);
}

void ConsoleProgress::SideThumbnailLost(const PlannedPass& pass, ThumbnailLoss why,
                                        const std::string& detail) {
  report_.ThumbnailLost(pass.FileIndex, pass.SideThumbnail, ThumbnailLossText(why, detail));
}

}  // namespace tarnick
