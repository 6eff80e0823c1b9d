/*
 * Turns a batch session's result into the "name: reason" lines shown at the end. For each listed
 * file the reason comes from its source damage, else from its failure kind, else from its refusal,
 * in the user's language. Paths that named nothing follow the files, with the wording of a
 * vanished source.
 */
#include "app/EndReport.h"

#include "app/Catalogue.h"

namespace tarnick {

namespace {

// A value the switch does not name reads as "not converted".
std::string RefusalWords(PassRefusal why) {
  switch (why) {
    case PassRefusal::LineTooLong:
      return Tr(
          TARNICK_TEXT("EndReport", "the encoder's command line would be longer than 9999 bytes"));
    case PassRefusal::OutputIsSource:
      return Tr(TARNICK_TEXT("EndReport", "the output would replace the source"));
    case PassRefusal::NotRegularFile:
      return Tr(TARNICK_TEXT("EndReport", "not a regular file (a pipe, device or socket)"));
    case PassRefusal::NoSuchSource:
      return Tr(TARNICK_TEXT("EndReport", "the file is gone"));
    case PassRefusal::NoVideo:
      return Tr(
          TARNICK_TEXT("EndReport", "no video (sound only, a still picture or no media at all)"));
  }
  return Tr(TARNICK_TEXT("EndReport", "not converted"));
}

// "words: detail", or the words alone without a detail.
std::string With(const TText& words, const std::string& detail) {
  // Example: the write-error words with the detail "disk full" read as "the output could not be
  // written: disk full".
  return detail.empty() ? Tr(words) : Tr(words) + ": " + detail;
}

std::string FailureWords(const PassResult& r) {
  // None breaks out to the general "not converted" at the end.
  switch (r.Failure) {
    case PassFailure::None:
      break;
    case PassFailure::Refused:
      // A refused pass with no recorded refusal gets the general wording.
      return r.Refusal ? RefusalWords(*r.Refusal) : Tr(TARNICK_TEXT("EndReport", "not converted"));
    case PassFailure::EncoderNotStarted:
      return With(TARNICK_TEXT("EndReport", "the encoder could not be started"), r.Run.StartError);
    case PassFailure::NoPrivatePlace:
      return With(TARNICK_TEXT("EndReport", "no private folder for the run"), r.Detail);
    case PassFailure::ProbeFailed:
      return With(TARNICK_TEXT("EndReport", "the file could not be read"), r.Detail);
    case PassFailure::EncoderCrashed:
      return Tr(TARNICK_TEXT("EndReport", "the encoder crashed"));
    case PassFailure::WriteError:
      return With(TARNICK_TEXT("EndReport", "the output could not be written"), r.Detail);
    case PassFailure::OutputNameTaken:
      return Tr(
          TARNICK_TEXT("EndReport", "not saved: another file took the output's name meanwhile"));
    case PassFailure::ExitCode:
      // The encoder's own last meaningful line, else its exit code.
      if (!r.Detail.empty()) return With(TARNICK_TEXT("EndReport", "the encoder failed"), r.Detail);
      return Filled(Tr(TARNICK_TEXT("EndReport", "the encoder ended with exit code %1")),
                    {std::to_string(r.Run.ExitCode)});
    case PassFailure::NoOutput:
      return Tr(TARNICK_TEXT("EndReport", "the encoder wrote no output"));
    case PassFailure::IncompleteOutput:
      return Tr(TARNICK_TEXT("EndReport",
                             "the output is no complete MP4 (cut short or without its index)"));
    case PassFailure::NoVideoOutput:
      return Tr(TARNICK_TEXT("EndReport", "the output holds no video track"));
    case PassFailure::ShortOutput:
      return With(TARNICK_TEXT("EndReport", "the output was cut short"), r.Detail);
    case PassFailure::Unexpected:
      return Tr(TARNICK_TEXT("EndReport", "an error of unknown cause occurred"));
  }
  return Tr(TARNICK_TEXT("EndReport", "not converted"));
}

// Not one skipped for what it is (no video) or as up to date, nor a
// cancelled one: those are no fault to report. One converted from a damaged
// source is, so its user can look at what it holds.
bool Listed(const FileOutcome& f) {
  // Failed, refused and damaged verdicts are listed; every other verdict is left out.
  return f.Verdict == FileVerdict::Failed || f.Verdict == FileVerdict::Refused ||
         f.Verdict == FileVerdict::Damaged;
}

}  // namespace

std::string ReasonText(const FileOutcome& file) {
  // Damage is checked before any failure, so a file converted from a damaged source reads as
  // damaged, with the point where it stops when that is known.
  if (file.Result && file.Result->Damage) {
    const SourceDamage& d = *file.Result->Damage;
    if (d.EndsAt)
      return Filled(
          Tr(TARNICK_TEXT("EndReport", "converted from a damaged source: it ends at %1 of %2")),
          {ReadableSeconds(*d.EndsAt), ReadableSeconds(d.Of)});
    return Tr(
        TARNICK_TEXT("EndReport", "converted from a damaged source: parts of it do not decode"));
  }
  // A file with no pass result reads as "not converted".
  if (file.Result) return FailureWords(*file.Result);
  return Tr(TARNICK_TEXT("EndReport", "not converted"));
}

// Lines are joined by "\n" with no newline at the end. Listed files come first, in the order of
// result.Files, then the missing paths. Each shows only its file name, so two files of the same
// name in different folders read alike.
std::string NotConvertedList(const SessionResult& result, PathStyle style) {
  std::string list;
  auto line = [&](const std::string& path, const std::string& why) {
    if (!list.empty()) list += '\n';
    list += ExtractFileName(style, path) + ": " + why;
  };
  for (const FileOutcome& f : result.Files)
    if (Listed(f)) line(f.Source, ReasonText(f));
  for (const std::string& gone : result.MissingPaths)
    line(gone, RefusalWords(PassRefusal::NoSuchSource));
  return list;
}

}  // namespace tarnick
