#include "cli/ConsoleProgress.h"

#include "engine/CommandLine.h"
#include "platform/EncoderLog.h"
#include "platform/EncoderProgress.h"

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
  durationTold_ = known != durations_.end();
  report_.RunStarted(pass.FileIndex,
                     durationTold_ ? std::optional<double>(known->second) : std::nullopt);
}

void ConsoleProgress::Progress(const PlannedPass& pass, const RunProgress& progress) {
  if (progress.DurationSeconds && !durationTold_) {
    durationTold_ = true;
    durations_[pass.Source] = *progress.DurationSeconds;
    report_.DurationFound(pass.FileIndex, *progress.DurationSeconds);
  }
  if (progress.EncodedSeconds)
    report_.RunProgress(pass.FileIndex, *progress.EncodedSeconds, progress.Fps);
}

void ConsoleProgress::PassEnded(const PlannedPass& pass, const PassResult& result) {
  switch (result.End) {
    case PassEnd::Refused:
      report_.PassNotRun(pass.FileIndex, RefusalText(*result.Refusal),
                         result.Refusal == PassRefusal::NoVideo);
      return;
    case PassEnd::Cancelled:
      report_.RunEnded(pass.FileIndex, true, "");
      return;
    case PassEnd::Done:
      report_.RunEnded(pass.FileIndex, false, "");
      return;
    case PassEnd::Failed:
      break;
  }
  // A pass that ended before its run started has no time of its own.
  if (!result.Run.Started && result.Failure != PassFailure::EncoderNotStarted) {
    report_.PassNotRun(pass.FileIndex, FailureText(result));
    return;
  }
  const bool logged = result.Run.Started;
  encoderFailed_ = encoderFailed_ || logged;
  report_.RunEnded(pass.FileIndex, false, FailureText(result),
                   logged ? result.Run.LogPath : std::string());
}

void ConsoleProgress::BatchEnded(const BatchResult&) {
  if (OnBatchEnded) OnBatchEnded();
}

std::string ConsoleProgress::RefusalText(PassRefusal why) {
  switch (why) {
    case PassRefusal::LineTooLong:
      return "not converted: the encoder's command line would be longer than 9999 bytes";
    case PassRefusal::OutputIsSource:
      return "not converted: the output would replace the source";
    case PassRefusal::NotRegularFile:
      return "not converted: not a regular file (a pipe, device or socket)";
    case PassRefusal::NoSuchSource:
      return "not converted: the file is gone";
    case PassRefusal::NoVideo:
      return "skipped: no video (sound only, a still picture or no media at all)";
  }
  return "not converted";
}

std::string ConsoleProgress::FailureText(const PassResult& r) {
  switch (r.Failure) {
    case PassFailure::None:
      return std::string();
    case PassFailure::Refused:
      return r.Refusal ? RefusalText(*r.Refusal) : "not converted";
    case PassFailure::EncoderNotStarted:
      return "the encoder could not be started" +
             (r.Run.StartError.empty() ? "" : ": " + r.Run.StartError);
    case PassFailure::ProbeFailed:
      return "not converted: ffprobe could not read it: " + r.Detail;
    case PassFailure::EncoderCrashed:
      return "the encoder crashed";
    case PassFailure::WriteError:
      return "the output could not be written" + (r.Detail.empty() ? "" : ": " + r.Detail);
    case PassFailure::OutputNameTaken:
      return "not saved: a file this program did not make took the output's name meanwhile";
    case PassFailure::ExitCode: {
      const std::string last =
          LastNonEmptyLine(ReadLogTail(r.Run.LogPath, r.Run.LogStart, 64 << 10));
      if (last.empty() || last.rfind("$ ", 0) == 0)
        return "the encoder ended with exit code " + std::to_string(r.Run.ExitCode);
      return last;
    }
    case PassFailure::NoOutput:
      // Its last words would tell of a run that went well.
      return "the encoder wrote no output";
    case PassFailure::IncompleteOutput:
      return "the output is no complete MP4 (cut short or without its index)";
    case PassFailure::ShortOutput:
      return "the output was cut short: it plays " + r.Detail;
    case PassFailure::Unexpected:
      return r.Run.Started ? "an error of unknown cause occurred"
                           : "not converted: the pass failed before the encoder started";
  }
  return "failed";
}

}  // namespace tarnick
