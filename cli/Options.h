#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ConversionSettings.h"

namespace tarnick {

// A bad option or value: one line for standard error, exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the command line asks for. Unset values leave what the preset and the
// settings file gave; ranges are clamped later, as the controls clamp them.
struct CliOptions {
  std::optional<std::string> Preset;  // a position (1 = first line) or a name
  std::optional<std::string> SettingsFile;
  std::optional<std::string> ProfileFile;

  std::optional<FrameSize> Frame;
  std::optional<VideoCodec> Codec;
  std::optional<int> FrameRate;
  std::optional<int> VideoKbps;
  std::optional<int> AudioKbps;
  std::optional<int> SampleRateHz;
  std::optional<bool> TwoPass;
  std::optional<bool> SideThumbnail;
  std::optional<int> ThumbnailSecond;
  std::optional<std::string> OutputFolder;
  bool Stretch = false;  // fill the frame whatever the picture's shape

  bool Psp = false;
  bool Quiet = false;         // -q: no progress and no summary; errors still shown
  bool Verbose = false;       // -v: each encoder line and the encoder log
  bool SkipExisting = false;  // an output newer than its source is left alone
  bool NoOverwrite = false;   // -n: an output that exists at all is left alone
  int Jobs = 1;               // files converted at once; 0: one per core
  bool Json = false;          // events as JSON lines on standard output
  bool DryRun = false;
  bool DryRunDescribed = false;  // --dry-run=described: the lines before adapting
  bool ListPresets = false;
  bool Help = false;
  bool Version = false;

  std::vector<std::string> Paths;
};

// What follows an option's name.
enum class OptionArity {
  None,      // nothing: a flag
  Value,     // "--name VALUE", "--name=VALUE", "-xVALUE", "-x VALUE"
  Attached,  // only "--name=WORD", WORD being the row's value name (--dry-run=described)
};

// What a shell offers for an option's value.
enum class ValueCompletion { None, Choices, Preset, Folder, File };

// One row of the option table. The parser, --help, the manual page and the
// shell completions are all made from these rows, so none can name an
// option the others lack. Two rows may share a name when they differ in
// arity (--dry-run and --dry-run=described).
struct OptionRow {
  std::string Long;  // "--output"
  char Short = 0;    // 'o', or 0 for none
  OptionArity Arity = OptionArity::None;
  std::string ValueName;  // "DIR"; for Attached the one word accepted
  std::string Help;       // lower case, no full stop; the manual makes a sentence of it
  ValueCompletion Completion = ValueCompletion::None;
  std::vector<std::string> Choices;  // the values a shell offers, for Choices
  std::function<void(CliOptions&, const std::string& name, const std::string& value)> Apply;
};

// Every option, in the order --help and the manual list them.
const std::vector<OptionRow>& OptionTable();

// "-o, --output DIR", "--dry-run=described": a row as --help and the manual
// name it.
std::string OptionSynopsis(const OptionRow& row);

// Parses the arguments after the program name. Options and paths may mix;
// "--" ends the options; "--name=value" equals "--name value"; a later
// option overrides an earlier one; a short option takes its value attached
// ("-j2") or as the next argument. Raises UsageError naming the option.
CliOptions ParseOptions(const std::vector<std::string>& args);

// The text of -h/--help.
std::string UsageText();

// The words with `between` between them: "a, b, c" for ", ".
std::string Joined(const std::vector<std::string>& words, const std::string& between);

}  // namespace tarnick
