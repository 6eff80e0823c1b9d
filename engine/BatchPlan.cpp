#include "engine/BatchPlan.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/CommandLine.h"
#include "engine/EncoderArguments.h"
#include "engine/Utf8.h"

namespace tarnick {
namespace {

// Gives each different source of the batch its own output name; the passes
// of one source share theirs. "The same file" is the identity of
// `IFileIdentity`, never the text: no output may be a source of the list
// (an output that names its own source is kept as it is and refused), nor a
// name given to an earlier source. The next number to try is kept per base
// name, so many equal names cost no more than one.
class OutputNames {
 public:
  OutputNames(PathStyle style, const IFileOps& files, bool sideThumbnails)
      : style_(style), files_(files), sideThumbnails_(sideThumbnails) {}

  void AddSource(const std::string& source) { sources_.insert(files_.Identify(source).Key()); }

  bool IsSource(const FileIdentity& id) const {
    return id.Exists() && sources_.count(id.Key()) != 0;
  }

  std::string For(const std::string& outputFolder, const std::string& source,
                  const FileIdentity& sourceId) {
    const std::string sourceKey = sourceId.Key();
    if (auto it = bySource_.find(sourceKey); it != bySource_.end()) return it->second;
    const NameRules rules = files_.NameRulesOf(outputFolder);
    const std::string made = MakeOutputPath(style_, outputFolder, source);
    const std::string base = FittedOutputPath(made, rules, 0, style_);
    // Names compare as the target compares them.
    auto key = [&](const FileIdentity& id) {
      return rules.CaseInsensitive ? AsciiLower(id.NameKey()) : id.NameKey();
    };
    const FileIdentity baseId = files_.Identify(base);
    if (baseId.SameFileAs(sourceId)) return Give(sourceKey, base, key(baseId));
    // Most names are free: the source is read for its fingerprint only
    // when a name is taken, so a batch of many files starts at once.
    std::optional<std::string> fingerprint;
    auto mayTake = [&](const std::string& path) {
      if (files_.MayTakeName(path, {})) return true;
      if (!fingerprint)
        fingerprint =
            sourceId.Kind == FileKind::Regular ? files_.SourceFingerprint(source) : std::string();
      return files_.MayTakeName(path, *fingerprint);
    };
    auto inUse = [&](const std::string& path) {
      const FileIdentity id = files_.Identify(path);
      if (taken_.count(key(id)) != 0) return true;
      if (id.Exists()) {
        const std::string key = id.Key();
        if (takenFiles_.count(key) != 0 || (key != sourceKey && sources_.count(key) != 0))
          return true;
      }
      // A file the program did not make of this source, as it made it,
      // keeps its name, and so does the output whose thumbnail name it
      // bears.
      if (!mayTake(path)) return true;
      if (!sideThumbnails_) return false;
      const std::string side = MakeSideThumbnailPath(style_, path);
      return IsSource(files_.Identify(side)) || !mayTake(side);
    };
    int& next = nextNumber_[key(baseId)];
    std::string out = next == 0 ? base : FittedOutputPath(made, rules, next, style_);
    while (inUse(out)) {
      next = next < 2 ? 2 : next + 1;
      out = FittedOutputPath(made, rules, next, style_);
    }
    next = next < 2 ? 2 : next + 1;
    const FileIdentity outId = files_.Identify(out);
    // An existing file given under one name is taken under every name.
    if (outId.Exists()) takenFiles_.insert(outId.Key());
    return Give(sourceKey, out, key(outId));
  }

 private:
  std::string Give(const std::string& sourceKey, const std::string& out,
                   const std::string& nameKey) {
    taken_.insert(nameKey);
    bySource_.emplace(sourceKey, out);
    return out;
  }

  PathStyle style_;
  const IFileOps& files_;
  bool sideThumbnails_;
  std::unordered_map<std::string, std::string> bySource_;
  std::unordered_set<std::string> taken_;       // names given
  std::unordered_set<std::string> takenFiles_;  // existing files given
  std::unordered_set<std::string> sources_;
  std::unordered_map<std::string, int> nextNumber_;  // 0: the base name is still to try
};

std::optional<PassRefusal> RefusalOf(const FileIdentity& sourceId, const FileIdentity& outputId,
                                     const std::string& conversionText) {
  // Only a regular file is given to the encoder: a pipe would hold every
  // run until someone writes to it.
  if (sourceId.Kind == FileKind::Missing) return PassRefusal::NoSuchSource;
  if (sourceId.Kind != FileKind::Regular) return PassRefusal::NotRegularFile;
  // A line that does not fit is refused, never cut.
  if (conversionText.size() >= CommandBufferSize) return PassRefusal::LineTooLong;
  if (outputId.SameFileAs(sourceId)) return PassRefusal::OutputIsSource;
  return std::nullopt;
}

}  // namespace

std::string PlannedPass::Label(PathStyle style) const {
  return ExtractFileName(style, Source) + " -> " + ExtractFileName(style, Output);
}

BatchPlan MakeBatchPlan(const std::vector<std::string>& sources, const ConversionSettings& settings,
                        const std::string& scratchFolder, const IFileOps& files, PathStyle style) {
  BatchPlan plan;
  plan.Settings = settings;
  plan.FileCount = static_cast<int>(sources.size());
  plan.Outputs.resize(sources.size());
  if (sources.empty()) return plan;

  OutputNames names(style, files, settings.SideThumbnail);
  for (const std::string& s : sources) names.AddSource(s);
  // No scratch folder, no preview. A source that happens to bear the
  // preview's name is never written over.
  const std::string preview =
      scratchFolder.empty() ? "" : MakePreviewThumbnailPath(style, scratchFolder);
  if (!preview.empty() && !names.IsSource(files.Identify(preview))) plan.PreviewPath = preview;

  const int passes = settings.Passes();
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string& source = sources[i];
    const FileIdentity sourceId = files.Identify(source);
    // A folder of the list (a subfolder's own entry) has nothing to convert.
    if (sourceId.Kind == FileKind::Folder) continue;
    const std::string output = names.For(settings.OutputFolder, source, sourceId);
    plan.Outputs[i] = output;
    const FileIdentity outputId = files.Identify(output);

    const std::string side = settings.SideThumbnail ? MakeSideThumbnailPath(style, output) : "";
    for (int p = 1; p <= passes; ++p) {
      PlannedPass pass;
      pass.FileIndex = static_cast<int>(i);
      pass.Pass = p;
      pass.Passes = passes;
      pass.Source = source;
      pass.Output = output;
      pass.Refusal = RefusalOf(sourceId, outputId,
                               DescribedLine(RunOf(plan, pass, EncoderRunKind::Conversion), style));
      // The thumbnail comes with the pass that leaves the output.
      if (p == passes && !pass.Refusal) pass.SideThumbnail = side;
      plan.Passes.push_back(std::move(pass));
    }
  }
  return plan;
}

EncoderRun RunOf(const BatchPlan& plan, const PlannedPass& pass, EncoderRunKind kind) {
  EncoderRun run;
  run.Kind = kind;
  run.Source = pass.Source;
  run.Settings = plan.Settings;
  switch (kind) {
    case EncoderRunKind::PreviewThumbnail:
      run.Output = plan.PreviewPath;
      break;
    case EncoderRunKind::SideThumbnail:
      run.Output = pass.SideThumbnail;
      break;
    case EncoderRunKind::Conversion:
      run.Output = pass.Output;
      run.Pass = pass.Pass;
      run.Passes = pass.Passes;
      break;
  }
  return run;
}

std::string FittedOutputPath(std::string_view outputPath, const NameRules& rules, int n,
                             PathStyle style) {
  const std::size_t slash = outputPath.find_last_of(style == PathStyle::Windows ? "\\/" : "/");
  const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = outputPath.substr(nameAt);
  std::string_view ext;
  const std::string_view extension = OutputContainer().Extension;
  if (name.size() >= extension.size() && name.substr(name.size() - extension.size()) == extension) {
    ext = extension;
    name.remove_suffix(ext.size());
  }
  std::string stem(name);
  if (rules.FatCharacters) {
    for (char& c : stem)
      if (static_cast<unsigned char>(c) < 0x20 ||
          std::string_view(":?*\"<>|\\").find(c) != std::string_view::npos)
        c = '_';
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
    if (stem.empty()) stem = "_";
  }
  const std::string number = n >= 2 ? " (" + std::to_string(n) + ")" : "";
  // Room for the number and the longer of the two extensions.
  const std::size_t room = std::max(ext.size(), SideThumbnailExtension.size()) + number.size();
  if (rules.MaxNameBytes > room && stem.size() > rules.MaxNameBytes - room) {
    std::size_t cut = rules.MaxNameBytes - room;
    // Never inside a character: back to the start of the one cut.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return std::string(outputPath.substr(0, nameAt)) + stem + number + std::string(ext);
}

}  // namespace tarnick
