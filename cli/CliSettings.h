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

// A preset column that is not a number, with the preset's position in the
// list (1 = first line).
class PresetColumnError : public EConvertError {
 public:
  PresetColumnError(const EConvertError& error, int position)
      : EConvertError(error), Position(position) {}
  int Position;
};

// The settings in the window's order: the settings load (stored preset,
// then the stored values over it, the output folder, the options); then a
// preset the options name is applied as if chosen from the window's list,
// so its values replace the stored ones; then the options' own values.
// Raises PresetColumnError, and UsageError for a bad --preset. A settings
// file that is there but was not read sets `unread` (when given) and counts
// as empty.
ConversionSettings LoadCliSettings(const std::vector<std::string>& presetLines,
                                   const std::string& defaultOutputFolder,
                                   const CliOptions& options, const SettingsFileOpener& open,
                                   bool* unread = nullptr);

// The options' values over the settings, held in the controls' ranges.
ConversionSettings ApplyOptionValues(ConversionSettings settings, const CliOptions& options);

}  // namespace tarnick
