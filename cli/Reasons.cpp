/*
 * Turns the batch's result values into the one-line English texts the console prints. FailureText
 * hands refused passes to RefusalText. Each function ends with a plain fallback that is reached
 * only for a value that none of its cases names.
 */
#include "cli/Reasons.h"

namespace tarnick {

std::string RefusalText(PassRefusal why) {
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

// Each failure kind picks its own sentence. The result's fields that fill it in (Detail,
// Run.StartError, Run.ExitCode) are read only by the kinds that use them; every other kind ignores
// them.
std::string FailureText(const PassResult& r) {
  switch (r.Failure) {
    case PassFailure::None:
      return std::string();
    case PassFailure::Refused:
      // A refusal without its reason still gets the bare "not converted".
      return r.Refusal ? RefusalText(*r.Refusal) : "not converted";
    case PassFailure::EncoderNotStarted:
      // An empty StartError leaves the bare sentence; otherwise the error follows after ": ".
      return "the encoder could not be started" +
             (r.Run.StartError.empty() ? "" : ": " + r.Run.StartError);
    case PassFailure::NoPrivatePlace:
      return "not converted: " + r.Detail;
    case PassFailure::ProbeFailed:
      return "not converted: ffprobe could not read it: " + r.Detail;
    case PassFailure::EncoderCrashed:
      return "the encoder crashed";
    case PassFailure::WriteError:
      return "the output could not be written" + (r.Detail.empty() ? "" : ": " + r.Detail);
    case PassFailure::OutputNameTaken:
      return "not saved: a file this program did not make took the output's name meanwhile";
    // With Detail empty and exit code 1, the line reads "the encoder ended with exit code 1".
    case PassFailure::ExitCode:
      // The encoder's own last meaningful line, else its exit code.
      if (r.Detail.empty())
        return "the encoder ended with exit code " + std::to_string(r.Run.ExitCode);
      return r.Detail;
    case PassFailure::NoOutput:
      // Its last words would tell of a run that went well.
      return "the encoder wrote no output";
    case PassFailure::IncompleteOutput:
      return "the output is no complete MP4 (cut short or without its index)";
    case PassFailure::NoVideoOutput:
      return "the output holds no video track";
    case PassFailure::ShortOutput:
      return "the output was cut short: it plays " + r.Detail;
    case PassFailure::Unexpected:
      // Run.Started tells a pass that failed after the encoder started from one that never reached
      // it.
      return r.Run.Started ? "an error of unknown cause occurred"
                           : "not converted: the pass failed before the encoder started";
  }
  return "failed";
}

std::string ConsoleSayingText(const Saying& s) {
  switch (s.What) {
    case Said::Text:
      return s.Text;
    case Said::CannotOpenFile:
      return s.Path + ": cannot be opened or read";
    case Said::CannotWriteFile:
      return s.Path + ": cannot be written";
    case Said::FileTooLarge:
      return s.Path + ": not read: larger than " + std::to_string(s.Number) + " MiB";
    case Said::NotAnInteger:
      return "'" + s.Text + "' is not an integer";
    case Said::CannotMakeFolder:
      return "no folder to make";
    // Column titles and any value not named here give an empty string.
    case Said::ColumnTitle:
      break;
  }
  return std::string();
}

std::string ThumbnailLossText(ThumbnailLoss why, const std::string& detail) {
  // The lambda picks the reason's words, and an unnamed reason gets the write-error words. With
  // NameTaken and an empty detail, the result is "thumbnail not saved: another file took its name
  // meanwhile".
  const std::string words = [why] {
    switch (why) {
      case ThumbnailLoss::NotMade:
        return "the encoder made no picture";
      case ThumbnailLoss::NoWorkFile:
        return "no file could be made for it";
      case ThumbnailLoss::NameTaken:
        return "another file took its name meanwhile";
      case ThumbnailLoss::WriteError:
        return "it could not be written";
    }
    return "it could not be written";
  }();
  return "thumbnail not saved: " + words + (detail.empty() ? "" : ": " + detail);
}

std::string DamageText(const SourceDamage& damage) {
  // A known end point is told through SecondsOf; without one, only parts that do not decode are
  // reported.
  if (damage.EndsAt) return "damaged source: it ends at " + SecondsOf(damage);
  return "damaged source: parts of it do not decode";
}

std::string LeftOutText(LeftOut why) {
  switch (why) {
    case LeftOut::OutputNewer:
      return "skipped: the output is newer than the source";
    case LeftOut::OutputExists:
      return "skipped: the output exists";
    // None has no reason of its own and falls through to the bare "skipped".
    case LeftOut::None:
      break;
  }
  return "skipped";
}

}  // namespace tarnick
