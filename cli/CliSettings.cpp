/*
 * Builds the command line's conversion settings in the window's order: the stored settings load,
 * then a preset named by --preset, then the options' own values, held in range last. The --preset
 * text is resolved to a 1-based catalogue position before anything is read, so a bad name stops
 * the run early. A preset column that is not a number becomes a PresetProblem rather than an
 * error, and the batch goes on with the values read before it.
 */
#include "cli/CliSettings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/PathStyle.h"
#include "engine/Preset.h"
#include "platform/IniSettingsFile.h"

namespace tarnick {
std::unique_ptr<ISettingsFile> OpenSettingsForReading(const std::string& path) {
  return std::make_unique<TIniSettingsFile>(path, TIniSettingsFile::Access::ReadOnly);
}

int ResolvePresetOption(const std::vector<std::string>& lines, const std::string& text) {
  const int count = static_cast<int>(lines.size());
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // More digits than any catalogue has lines.
    int position = text.size() > 6 ? 0 : std::stoi(text);
    // Seven digits or more became 0 above, so they fail here as 0 does, even 0000003; with no
    // presets at all every number fails, with the range shown as 1 to 0.
    if (position < 1 || position > count)
      throw UsageError("--preset: " + text + " is not a preset position (1 to " +
                       std::to_string(count) + ")");
    return position;
  }
  // The exact pass runs through every line before the caseless one, so an exact match anywhere
  // wins over an earlier caseless match: lines Fast and fast with the text fast give 2.
  for (int exact = 1; exact >= 0; --exact) {
    for (int i = 0; i < count; ++i) {
      const std::string name = Preset::FromLine(lines[static_cast<std::size_t>(i)]).Column(ColName);
      if (exact ? name == text : EqualsIgnoringAsciiCase(name, text)) return i + 1;
    }
  }
  throw UsageError("--preset: no preset is named '" + text + "'");
}

CliSettingsLoad LoadCliSettings(const std::vector<std::string>& lines,
                                const std::string& defaultOutputFolder, const CliOptions& options,
                                const SettingsFileOpener& open) {
  // Resolved first, so a bad name fails before anything is read.
  std::optional<int> chosen;
  if (options.Preset) chosen = ResolvePresetOption(lines, *options.Preset);
  StoredSettings before;
  // A load that stops at its preset never reaches the stored folder.
  before.Conversion.OutputFolder = defaultOutputFolder;
  SettingsLoad load = LoadStoredSettings(open, before, lines, defaultOutputFolder);
  CliSettingsLoad result;
  result.Unread = load.Unread.has_value();
  if (load.Error) result.Problems.push_back({load.Settings.PresetIndex, load.Error->Text});
  ConversionSettings settings = std::move(load.Settings.Conversion);
  if (chosen) {
    AppliedPreset applied =
        ApplyPreset(Preset::FromLine(lines[static_cast<std::size_t>(*chosen - 1)]), settings);
    // The stored preset, chosen again, is told once.
    const PresetProblem problem{*chosen, applied.Error ? applied.Error->Text : std::string()};
    // The defaulted == compares position and text, so the same preset failing with another text is
    // still added.
    if (applied.Error &&
        std::find(result.Problems.begin(), result.Problems.end(), problem) == result.Problems.end())
      result.Problems.push_back(problem);
    // Taken even on error, so the values applied before the bad column stay.
    settings = std::move(applied.Settings);
  }
  // Options go last, so any value they carry overrides both the stored settings and the chosen
  // preset.
  result.Settings = ApplyOptionValues(std::move(settings), options);
  return result;
}

ConversionSettings ApplyOptionValues(ConversionSettings s, const CliOptions& o) {
  if (o.Frame) {
    s.FrameWidth = o.Frame->Width;
    s.FrameHeight = o.Frame->Height;
  }
  if (o.Codec) s.Codec = *o.Codec;
  if (o.FrameRate) s.FrameRate = *o.FrameRate;
  if (o.VideoKbps) s.VideoKbps = *o.VideoKbps;
  if (o.SampleRateHz) s.SampleRateHz = *o.SampleRateHz;
  if (o.AudioKbps) s.AudioKbps = *o.AudioKbps;
  if (o.TwoPass) s.TwoPass = *o.TwoPass;
  if (o.SideThumbnail) s.SideThumbnail = *o.SideThumbnail;
  // Assigned without a test, unlike the values around it: the option's value always replaces the
  // stored one.
  s.Stretch = o.Stretch;
  if (o.ThumbnailSecond) s.ThumbnailSecond = *o.ThumbnailSecond;
  if (o.OutputFolder) s.OutputFolder = WithoutTrailingSeparators(NativePathStyle, *o.OutputFolder);
  return WithinRanges(std::move(s));
}

}  // namespace tarnick
