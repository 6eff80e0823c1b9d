#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "engine/ConversionSettings.h"
#include "engine/Exception.h"
#include "engine/SettingsStore.h"

namespace tarnick {

// The settings file opened for reading only, through the window's own
// adapter: the command line program never writes it.
std::unique_ptr<ISettingsFile> OpenSettingsForReading(const std::string& path);

// The position (1 = first line) of the preset an option names: a decimal
// number within the catalogue, else the first line whose column 0 equals the
// text, else the first whose column 0 equals it without regard to ASCII
// letter case. Raises UsageError.
int ResolvePresetOption(const std::vector<std::string>& presetLines, const std::string& text);

// A preset column that is not a number: the preset's position in the list
// (1 = first line) and the column's text.
struct PresetProblem {
  int Position = 0;
  std::string Text;
  bool operator==(const PresetProblem&) const = default;
};

struct CliSettingsLoad {
  ConversionSettings Settings;
  // Presets that stopped at a column, as the window's list stops: the
  // values before it stay, and the batch goes on with them.
  std::vector<PresetProblem> Problems;
  // The settings file is there but was not read; it counts as empty.
  bool Unread = false;
};

// The settings in the window's order: the settings load (stored preset,
// then the stored values over it, the output folder, the options); then a
// preset the options name is applied as if chosen from the window's list,
// so its values replace the stored ones; then the options' own values.
// Raises UsageError for a bad --preset.
CliSettingsLoad LoadCliSettings(const std::vector<std::string>& presetLines,
                                const std::string& defaultOutputFolder, const CliOptions& options,
                                const SettingsFileOpener& open);

// The options' values over the settings, held in the controls' ranges.
ConversionSettings ApplyOptionValues(ConversionSettings settings, const CliOptions& options);

}  // namespace tarnick
