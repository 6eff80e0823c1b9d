#include "cli/CliSettings.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/PathStyle.h"
#include "engine/Preset.h"
#include "platform/IniSettingsFile.h"

namespace tarnick {
namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace

std::unique_ptr<ISettingsFile> OpenSettingsForReading(const std::string& path) {
  return std::make_unique<TIniSettingsFile>(path, TIniSettingsFile::Access::ReadOnly);
}

int ResolvePresetOption(const std::vector<std::string>& lines, const std::string& text) {
  const int count = static_cast<int>(lines.size());
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // More digits than any catalogue has lines.
    int position = text.size() > 6 ? 0 : std::stoi(text);
    if (position < 1 || position > count)
      throw UsageError("--preset: " + text + " is not a preset position (1 to " +
                       std::to_string(count) + ")");
    return position;
  }
  for (int exact = 1; exact >= 0; --exact) {
    for (int i = 0; i < count; ++i) {
      const std::string name = Preset::FromLine(lines[static_cast<std::size_t>(i)]).Column(ColName);
      if (exact ? name == text : EqualsIgnoringAsciiCase(name, text)) return i + 1;
    }
  }
  throw UsageError("--preset: no preset is named '" + text + "'");
}

ConversionSettings LoadCliSettings(const std::vector<std::string>& lines,
                                   const std::string& defaultOutputFolder,
                                   const CliOptions& options, const SettingsFileOpener& open,
                                   bool* unread) {
  // Resolved first, so a bad name fails before anything is read.
  std::optional<int> chosen;
  if (options.Preset) chosen = ResolvePresetOption(lines, *options.Preset);
  SettingsLoad load = LoadStoredSettings(open, StoredSettings{}, lines, defaultOutputFolder);
  if (unread) *unread = !load.Unread.empty();
  if (load.Error) throw PresetColumnError(*load.Error, load.Settings.PresetIndex);
  ConversionSettings settings = std::move(load.Settings.Conversion);
  if (chosen) {
    AppliedPreset applied =
        ApplyPreset(Preset::FromLine(lines[static_cast<std::size_t>(*chosen - 1)]), settings);
    if (applied.Error) throw PresetColumnError(*applied.Error, *chosen);
    settings = std::move(applied.Settings);
  }
  return ApplyOptionValues(std::move(settings), options);
}

ConversionSettings ApplyOptionValues(ConversionSettings s, const CliOptions& o) {
  if (o.SizeIndex) s.SizeIndex = *o.SizeIndex;
  if (o.CodecIndex && *o.CodecIndex >= 0 && *o.CodecIndex < static_cast<int>(CodecNames.size()))
    s.VideoCodec = std::string(CodecNames[static_cast<std::size_t>(*o.CodecIndex)]);
  if (o.FrameRate) s.FrameRate = *o.FrameRate;
  if (o.VideoKbps) s.VideoKbps = *o.VideoKbps;
  if (o.SampleRateIndex) s.SampleRateIndex = *o.SampleRateIndex;
  if (o.AudioKbps) s.AudioKbps = *o.AudioKbps;
  if (o.TwoPass) s.TwoPass = *o.TwoPass;
  if (o.SideThumbnail) s.SideThumbnail = *o.SideThumbnail;
  s.Stretch = o.Stretch;
  if (o.ThumbnailSecond) s.ThumbnailSecond = *o.ThumbnailSecond;
  if (o.OutputFolder) s.OutputFolder = WithoutTrailingSeparators(NativePathStyle, *o.OutputFolder);
  return WithinRanges(std::move(s));
}

}  // namespace tarnick
