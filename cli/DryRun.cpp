#include "cli/DryRun.h"

#include <QDir>

#include "cli/ConsoleProgress.h"
#include "engine/BatchPlan.h"
#include "engine/CommandLine.h"
#include "engine/EncoderArguments.h"
#include "platform/EncoderAdapter.h"
#include "platform/EncoderLocator.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"
#include "platform/SourceProber.h"

namespace tarnick {

bool PrintDryRun(const ConsoleBatchInput& input, std::ostream& out, std::ostream& err,
                 DryRunStyle style) {
  std::string encoder;
  EncoderList encoders;
  if (style == DryRunStyle::Adapted) {
    const EncoderLocation found = LocateEncoder(input.EncoderFolder);
    encoder = found.Path;
    if (encoder.empty()) {
      err << "tarnick-cli: the encoder (ffmpeg) was not found: " << found.SearchText << "\n";
      encoder = std::string(EncoderProgramName(NativePathStyle));
    } else {
      encoders = ProbeEncoders(encoder);
    }
  }
  // The real run keeps the statistics in a private folder it makes then.
  RunPlaces places;
  places.PassLogPrefix = QDir(QDir(QDir::tempPath()).filePath(PassLogFolderTemplate))
                             .filePath(PassLogName)
                             .toStdString();
  auto print = [&](const EncoderRun& run) {
    std::vector<std::string> line{encoder};
    for (auto& a : BuildEncoderArguments(run, encoders, places)) line.push_back(std::move(a));
    out << ShellQuoted(line) << '\n';
  };

  FileOps files;
  const BatchPlan plan =
      MakeBatchPlan(input.Sources, input.Settings, input.ScratchFolder, files, NativePathStyle);
  bool refused = false;
  // The runs are built from what each source holds, as the batch would.
  const std::string prober = LocateProbe(encoder);
  if (prober.empty() && style == DryRunStyle::Adapted)
    err << "tarnick-cli: ffprobe was not found: the runs are shown without looking into the "
           "sources\n";
  SourceProbe probe;
  probe.Verdict = ProbeVerdict::Video;
  for (const PlannedPass& pass : plan.Passes) {
    if (pass.Refusal) {
      refused = true;
      err << "tarnick-cli: " << PrintableText(pass.Source) << ": "
          << ConsoleProgress::RefusalText(*pass.Refusal) << "\n";
      continue;
    }
    if (style == DryRunStyle::Described) {
      out << PrintableText(MakeConversionCommand(NativePathStyle, plan.Settings, pass.Source,
                                                 pass.Output, pass.Passes, pass.Pass)
                               .Text)
          << '\n';
      continue;
    }
    if (pass.Pass == 1 && !prober.empty())
      probe = ProbeSourceNow(prober, pass.Source, ProbeTimeoutMs);
    if (probe.Verdict != ProbeVerdict::Video) {
      PassResult r;
      r.Failure = PassFailure::ProbeFailed;
      r.Detail = probe.Error;
      if (pass.Pass == 1)
        err << "tarnick-cli: " << PrintableText(pass.Source) << ": "
            << (probe.Verdict == ProbeVerdict::NoVideo
                    ? ConsoleProgress::RefusalText(PassRefusal::NoVideo)
                    : ConsoleProgress::FailureText(r))
            << "\n";
      refused = refused || probe.Verdict == ProbeVerdict::Unreadable;
      continue;
    }
    auto runOf = [&](EncoderRunKind kind) {
      EncoderRun run = RunOf(plan, pass, kind);
      run.Probe = probe;
      return run;
    };
    if (!pass.SideThumbnail.empty()) print(runOf(EncoderRunKind::SideThumbnail));
    print(runOf(EncoderRunKind::Conversion));
  }
  out.flush();
  err.flush();
  return !refused;
}

}  // namespace tarnick
