#include "engine/SettingsStore.h"

#include <stdexcept>
#include <utility>

#include "engine/Exception.h"
#include "engine/NumberText.h"
#include "engine/Preset.h"

namespace tarnick {
namespace {

// Releases the file however the load or save ends; a save that got through
// every key releases it itself to learn whether the flush worked.
class FileLease {
 public:
  explicit FileLease(std::unique_ptr<ISettingsFile> file) : file_(std::move(file)) {
    if (!file_) throw std::logic_error("settings file opener gave no file");
  }
  ~FileLease() {
    if (file_) file_->Release();
  }
  FileLease(const FileLease&) = delete;
  FileLease& operator=(const FileLease&) = delete;

  ISettingsFile& operator*() const { return *file_; }
  ISettingsFile* operator->() const { return file_.get(); }
  bool Release() { return std::exchange(file_, nullptr)->Release(); }

 private:
  std::unique_ptr<ISettingsFile> file_;
};

// A field of the stored value, of the value itself or of its encoding part.
template <class Value, class T>
auto& Field(Value& value, T StoredSettings::*field) {
  return value.*field;
}
template <class Value, class T>
auto& Field(Value& value, T ConversionSettings::*field) {
  return value.Conversion.*field;
}

// How a key's text and a field meet.
struct KeyForm {
  // A present key's text into the value; a text that is no number leaves
  // the field as it was.
  void (*Read)(StoredSettings& value, const std::string& text);
  std::string (*Write)(const StoredSettings& value);
};

// A whole number as the shared rule reads it.
template <auto F>
constexpr KeyForm Number{[](StoredSettings& v, const std::string& text) {
                           if (auto n = TryIntegerFromText(text)) Field(v, F) = *n;
                         },
                         [](const StoredSettings& v) { return std::to_string(Field(v, F)); }};

// A slider's position: the row of its table, held in the table.
template <void (*Set)(ConversionSettings&, int), int (*Row)(const ConversionSettings&)>
constexpr KeyForm TableRow{
    [](StoredSettings& v, const std::string& text) {
      if (auto n = TryIntegerFromText(text)) Set(v.Conversion, *n);
    },
    [](const StoredSettings& v) { return std::to_string(Row(v.Conversion)); }};

// A check box: any number but 0 checks it; written as 1 or 0.
template <auto F>
constexpr KeyForm Flag{
    [](StoredSettings& v, const std::string& text) {
      if (auto n = TryIntegerFromText(text)) Field(v, F) = *n != 0;
    },
    [](const StoredSettings& v) { return std::string(Field(v, F) ? "1" : "0"); }};

// A text as it stands; a present empty value is a value.
template <auto F>
constexpr KeyForm Text{[](StoredSettings& v, const std::string& text) { Field(v, F) = text; },
                       [](const StoredSettings& v) { return Field(v, F); }};

struct SettingsKey {
  std::string_view Section;
  std::string_view Key;
  KeyForm Form;
  // The stored preset is applied right after this key is read, so the
  // values read after it override the preset's.
  bool PresetFollows = false;
};

// The settings file's keys in the order they are read and written.
constexpr SettingsKey SettingsKeys[] = {
    {"SET", "M_LEFT", Number<&StoredSettings::Left>},
    {"SET", "M_TOP", Number<&StoredSettings::Top>},
    {"SET1", "C0", Number<&StoredSettings::PresetIndex>, true},
    {"SET1", "C1", Number<&ConversionSettings::FrameRate>},
    {"SET1", "C2", Number<&ConversionSettings::VideoKbps>},
    {"SET1", "C3", TableRow<SetSampleRateRow, SampleRateRow>},
    {"SET1", "C4", Number<&ConversionSettings::AudioKbps>},
    {"SET1", "C5", TableRow<SetFrameSizeRow, FrameSizeRow>},
    {"SET2", "C11", Text<&ConversionSettings::OutputFolder>},
    {"SET2", "C12", Flag<&ConversionSettings::TwoPass>},
    {"SET2", "C13", Flag<&ConversionSettings::SideThumbnail>},
    {"SET2", "C14", Number<&ConversionSettings::ThumbnailSecond>},
};

// The stored preset over the value read so far. The preset list's own rule
// first: a position outside it selects nothing.
std::optional<NumberTextError> ApplyStoredPreset(StoredSettings& s,
                                                 const std::vector<std::string>& lines) {
  const int count = static_cast<int>(lines.size());
  if (s.PresetIndex < 0 || s.PresetIndex > count) s.PresetIndex = -1;
  if (lines.empty()) return std::nullopt;
  // The header row or no selection means the first preset.
  if (s.PresetIndex < 1) s.PresetIndex = 1;
  AppliedPreset applied = ApplyPreset(
      Preset::FromLine(lines[static_cast<std::size_t>(s.PresetIndex - 1)]), s.Conversion);
  s.Conversion = std::move(applied.Settings);
  return applied.Error;
}

[[noreturn]] void WriteFailed(const std::string& path) {
  throw EFileError(CannotWriteFile(path));
}

}  // namespace

std::string SettingsFilePath(PathStyle style, std::string_view programFolder) {
  if (programFolder.empty() || EndsWithSeparator(style, programFolder) ||
      (style == PathStyle::Windows && programFolder.back() == ':'))
    return std::string(programFolder) + std::string(SettingsFileName);
  return JoinPath(style, programFolder, SettingsFileName);
}

SettingsLoad LoadStoredSettings(const ISettingsFile& file, StoredSettings current,
                                const std::vector<std::string>& presetLines,
                                std::string_view defaultOutputFolder) {
  SettingsLoad load{std::move(current), std::nullopt, file.Unread()};
  StoredSettings& s = load.Settings;
  for (const SettingsKey& key : SettingsKeys) {
    if (auto text = file.ReadText(key.Section, key.Key)) key.Form.Read(s, *text);
    if (key.PresetFollows) {
      load.Error = ApplyStoredPreset(s, presetLines);
      if (load.Error) break;
    }
  }
  if (!load.Error) {
    // The folder as the output field shows it; an empty one is the default.
    s.Conversion.OutputFolder =
        WithoutTrailingSeparators(NativePathStyle, s.Conversion.OutputFolder);
    if (s.Conversion.OutputFolder.empty()) s.Conversion.OutputFolder = defaultOutputFolder;
  }
  s.Conversion = WithinRanges(std::move(s.Conversion));
  return load;
}

SettingsLoad LoadStoredSettings(const SettingsFileOpener& open, StoredSettings current,
                                const std::vector<std::string>& presetLines,
                                std::string_view defaultOutputFolder) {
  FileLease file(open());
  return LoadStoredSettings(*file, std::move(current), presetLines, defaultOutputFolder);
}

std::vector<std::string> SaveStoredSettings(const StoredSettings& settings, ISettingsFile& file) {
  std::vector<std::string> leftOut;
  for (const SettingsKey& key : SettingsKeys) {
    const std::string value = key.Form.Write(settings);
    if (value.find_first_of("\r\n") != std::string::npos) {
      leftOut.push_back("[" + std::string(key.Section) + "] " + std::string(key.Key));
      continue;
    }
    if (!file.WriteText(key.Section, key.Key, value)) WriteFailed(file.Path());
  }
  return leftOut;
}

std::vector<std::string> SaveStoredSettings(const StoredSettings& settings,
                                            const SettingsFileOpener& open) {
  FileLease file(open());
  std::vector<std::string> leftOut = SaveStoredSettings(settings, *file);
  std::string path = file->Path();
  if (!file.Release()) WriteFailed(path);
  return leftOut;
}

}  // namespace tarnick
