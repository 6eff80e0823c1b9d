#include "engine/BatchPlan.h"

#include <algorithm>
#include <memory_resource>
#include <string_view>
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
// name, so many equal names cost no more than one. Every name is looked at
// once, and the sources only when a name is found taken: a batch of many
// files into a fresh folder starts at once.
class OutputNames {
 public:
  OutputNames(PathStyle style, const IFileOps& files, const IFileIdentity& ids,
              const std::vector<std::string>& sources, const std::vector<std::string>& outputs,
              bool sideThumbnails)
      : style_(style),
        files_(files),
        ids_(ids),
        sourceList_(sources),
        outputs_(outputs),
        sideThumbnails_(sideThumbnails) {
    byFile_.reserve(sources.size());
    names_.reserve(sources.size());
  }

  bool IsSource(const FileIdentity& id) {
    if (!id.Exists()) return false;
    if (!sourcesKnown_) {
      for (const std::string& s : sourceList_) sources_.insert(ids_.Identify(s).Key());
      sourcesKnown_ = true;
    }
    return sources_.count(id.Key()) != 0;
  }

  struct Named {
    std::string Path;
    FileIdentity Id;
  };

  // The output of source `index`, whose outputs before it are given.
  Named For(const std::string& outputFolder, std::size_t index, const FileIdentity& sourceId) {
    const std::string& source = sourceList_[index];
    if (const std::size_t* earlier = GivenTo(sourceId))
      return {outputs_[*earlier], ids_.Identify(outputs_[*earlier])};
    // One folder holds every output: its rules are asked once.
    if (!rules_ || rulesFolder_ != outputFolder) {
      rules_ = files_.NameRulesOf(outputFolder);
      rulesFolder_ = outputFolder;
    }
    const NameRules rules = *rules_;
    const std::string made = MakeOutputPath(style_, outputFolder, source);
    const std::string base = FittedOutputPath(made, rules, 0, style_);
    // Names compare as the target compares them.
    auto key = [&](const FileIdentity& id) {
      return rules.CaseInsensitive ? AsciiLower(id.NameKey()) : id.NameKey();
    };
    FileIdentity baseId = ids_.Identify(base);
    if (baseId.SameFileAs(sourceId)) return Give(sourceId, index, {base, std::move(baseId)}, key);
    // Most names are free: the source is read for its fingerprint only
    // when a name is taken, so a batch of many files starts at once.
    std::optional<std::string> fingerprint;
    auto mayTake = [&](const std::string& path, const FileIdentity& id) {
      if (id.NoEntry || files_.MayTakeName(path, {})) return true;
      if (!fingerprint)
        fingerprint =
            sourceId.Kind == FileKind::Regular ? files_.SourceFingerprint(source) : std::string();
      return files_.MayTakeName(path, *fingerprint);
    };
    auto inUse = [&](const std::string& path, const FileIdentity& id) {
      if (auto it = names_.find(std::string_view(key(id))); it != names_.end() && it->second.Given)
        return true;
      if (id.Exists()) {
        const std::string key = id.Key();
        if (takenFiles_.count(key) != 0 || (!id.SameFileAs(sourceId) && IsSource(id))) return true;
      }
      // A file the program did not make of this source, as it made it,
      // keeps its name, and so does the output whose thumbnail name it
      // bears.
      if (!mayTake(path, id)) return true;
      if (!sideThumbnails_) return false;
      const std::string side = MakeSideThumbnailPath(style_, path);
      const FileIdentity sideId = ids_.Identify(side);
      return IsSource(sideId) || !mayTake(side, sideId);
    };
    int& next = NameOf(key(baseId)).Next;
    Named out{next == 0 ? base : FittedOutputPath(made, rules, next, style_), {}};
    out.Id = next == 0 ? std::move(baseId) : ids_.Identify(out.Path);
    while (inUse(out.Path, out.Id)) {
      next = next < 2 ? 2 : next + 1;
      out.Path = FittedOutputPath(made, rules, next, style_);
      out.Id = ids_.Identify(out.Path);
    }
    next = next < 2 ? 2 : next + 1;
    // An existing file given under one name is taken under every name.
    if (out.Id.Exists()) takenFiles_.insert(out.Id.Key());
    return Give(sourceId, index, std::move(out), key);
  }

 private:
  template <typename Key>
  Named Give(const FileIdentity& sourceId, std::size_t index, Named out, const Key& key) {
    NameOf(key(out.Id)).Given = true;
    if (sourceId.Exists())
      byFile_.emplace(std::pair(sourceId.Device, sourceId.Inode), index);
    else
      byPath_.emplace(sourceId.Path, index);
    return out;
  }

  struct Name;
  Name& NameOf(std::string_view key) {
    if (auto it = names_.find(key); it != names_.end()) return it->second;
    return names_.emplace(std::pmr::string(key, &arena_), Name{}).first->second;
  }

  // The earlier file of the list that is this source, if one was named.
  const std::size_t* GivenTo(const FileIdentity& sourceId) const {
    if (sourceId.Exists()) {
      auto it = byFile_.find(std::pair(sourceId.Device, sourceId.Inode));
      return it == byFile_.end() ? nullptr : &it->second;
    }
    auto it = byPath_.find(sourceId.Path);
    return it == byPath_.end() ? nullptr : &it->second;
  }

  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };
  struct FileHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& f) const {
      return std::hash<std::uint64_t>()(f.second * 31 + f.first);
    }
  };

  PathStyle style_;
  const IFileOps& files_;
  const IFileIdentity& ids_;
  const std::vector<std::string>& sourceList_;
  const std::vector<std::string>& outputs_;
  bool sideThumbnails_;
  // The tables below live here and go at once: a plan of 100,000 files
  // would otherwise spend a tenth of its time handing their entries back.
  std::pmr::monotonic_buffer_resource arena_;
  std::optional<NameRules> rules_;
  std::string rulesFolder_;
  // The file of the list given each source's output, by device and inode
  // (by path for a source not there).
  std::pmr::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::size_t, FileHash> byFile_{
      &arena_};
  std::unordered_map<std::string, std::size_t> byPath_;
  // A name as the target compares it: whether it was given, and for a
  // source's own name the number to try next (0: the name itself).
  struct Name {
    bool Given = false;
    int Next = 0;
  };
  std::pmr::unordered_map<std::pmr::string, Name, NameHash, std::equal_to<>> names_{&arena_};
  std::unordered_set<std::string> takenFiles_;  // existing files given
  // The sources' identities, looked up when a name is first found taken.
  std::unordered_set<std::string> sources_;
  bool sourcesKnown_ = false;
};

std::optional<PassRefusal> RefusalOf(const FileIdentity& sourceId, const FileIdentity& outputId,
                                     std::size_t lineLength) {
  // Only a regular file is given to the encoder: a pipe would hold every
  // run until someone writes to it.
  if (sourceId.Kind == FileKind::Missing) return PassRefusal::NoSuchSource;
  if (sourceId.Kind != FileKind::Regular) return PassRefusal::NotRegularFile;
  // A line that does not fit is refused, never cut.
  if (lineLength >= CommandBufferSize) return PassRefusal::LineTooLong;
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
  plan.Style = style;
  plan.FileCount = static_cast<int>(sources.size());
  plan.Outputs.resize(sources.size());
  if (sources.empty()) return plan;

  const std::unique_ptr<IFileIdentity> ids = files.AtOneMoment();
  OutputNames names(style, files, *ids, sources, plan.Outputs, settings.SideThumbnail);
  // No scratch folder, no preview. A source that happens to bear the
  // preview's name is never written over.
  const std::string preview =
      scratchFolder.empty() ? "" : MakePreviewThumbnailPath(style, scratchFolder);
  if (!preview.empty() && !names.IsSource(ids->Identify(preview))) plan.PreviewPath = preview;

  const int passes = settings.Passes();
  // The shown line holds the source and the output once each, quoted (two
  // bytes each), around a part that is the same for every file of a pass:
  // that part is measured once, not a line made for every file.
  std::vector<std::size_t> fixedLength(static_cast<std::size_t>(passes) + 1);
  for (int p = 1; p <= passes; ++p) {
    PlannedPass bare;
    bare.Pass = p;
    bare.Passes = passes;
    fixedLength[static_cast<std::size_t>(p)] =
        DescribedLine(RunOf(plan, bare, EncoderRunKind::Conversion), style).size();
  }
  auto lineLength = [&](const PlannedPass& pass) {
    return fixedLength[static_cast<std::size_t>(pass.Pass)] + pass.Source.size() +
           pass.Output.size();
  };
  plan.Passes.reserve(sources.size() * static_cast<std::size_t>(passes));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string& source = sources[i];
    const FileIdentity sourceId = ids->Identify(source);
    // A folder of the list (a subfolder's own entry) has nothing to convert.
    if (sourceId.Kind == FileKind::Folder) continue;
    const auto [output, outputId] = names.For(settings.OutputFolder, i, sourceId);
    plan.Outputs[i] = output;

    const std::string side = settings.SideThumbnail ? MakeSideThumbnailPath(style, output) : "";
    for (int p = 1; p <= passes; ++p) {
      PlannedPass pass;
      pass.FileIndex = static_cast<int>(i);
      pass.Pass = p;
      pass.Passes = passes;
      pass.Source = source;
      pass.Output = output;
      pass.Refusal = RefusalOf(sourceId, outputId, lineLength(pass));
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
