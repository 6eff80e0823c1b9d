#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ConversionSettings.h"
#include "engine/Exception.h"
#include "engine/PathStyle.h"

namespace tarnick {

// The settings file's fixed name; it does not follow the executable's name.
inline constexpr std::string_view SettingsFileName = "Tarnick.ini";

// The settings file beside the program, opened for one load or one save.
class ISettingsFile {
 public:
  virtual ~ISettingsFile() = default;

  // Full path, for the message of a failed write.
  virtual std::string Path() const = 0;
  // A key's value with the blanks around it removed; nullopt when the file,
  // the section or the key is missing.
  virtual std::optional<std::string> ReadText(std::string_view section,
                                              std::string_view key) const = 0;
  // False when the value could not be written.
  virtual bool WriteText(std::string_view section, std::string_view key,
                         std::string_view value) = 0;
  // Ends the use of the file and puts what was written on the disk; false
  // when that fails.
  virtual bool Release() = 0;
  // Why a file that is there was not read (too large, no regular file);
  // nothing when it was read or is missing.
  virtual std::optional<Saying> Unread() const { return std::nullopt; }
};

using SettingsFileOpener = std::function<std::unique_ptr<ISettingsFile>()>;

// The settings file of a program folder: the folder with one separator,
// then "Tarnick.ini".
std::string SettingsFilePath(PathStyle style, std::string_view programFolder);

// What a load gave: the stored settings, or, when the stored preset has a
// column that is not a number, the settings as far as the load got (the
// window's place, the preset's columns before that one) and its error.
struct SettingsLoad {
  StoredSettings Settings;
  std::optional<NumberTextError> Error;
  // The file is there but was not read (see ISettingsFile::Unread): the
  // values before stand, and the file must not be saved over.
  std::optional<Saying> Unread;
};

// The load of the first activation, over `current` (what the window shows
// before it): the window's place, the preset of the stored position applied
// from `presetLines` (the lines under the header row; a position outside
// them, or the header row, means the first), then the stored values over
// it, the output folder (a missing key keeps the current one; an empty one
// is `defaultOutputFolder`) and the options. A key that is missing or no
// number keeps the value before it; every number ends in its control's
// range. Without any preset line the values before stand. The failing
// preset's load stops at the preset.
SettingsLoad LoadStoredSettings(const ISettingsFile& file, StoredSettings current,
                                const std::vector<std::string>& presetLines,
                                std::string_view defaultOutputFolder);
// The same on a file opened for the load and released at its end.
SettingsLoad LoadStoredSettings(const SettingsFileOpener& open, StoredSettings current,
                                const std::vector<std::string>& presetLines,
                                std::string_view defaultOutputFolder);

// Every close's save: the keys in the load's order. A value the file's line
// form cannot hold (a line break, reachable through a volume's name) is
// left out and the others are saved; the keys left out are answered as
// "[Section] Key". A key that cannot be written otherwise stops the save
// with EFileError (Said::CannotWriteFile).
std::vector<std::string> SaveStoredSettings(const StoredSettings& settings, ISettingsFile& file);
// The same on a file opened for the save; a failed flush when it is
// released raises the same error.
std::vector<std::string> SaveStoredSettings(const StoredSettings& settings,
                                            const SettingsFileOpener& open);

}  // namespace tarnick
