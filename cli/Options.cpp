/*
 * Defines the option table once (MakeTable, cached by OptionTable) and parses arguments against
 * it; each row carries an Apply callback that checks its value and writes it into CliOptions.
 * Index maps each long name to its rows, since one name may have rows of different arity as
 * --dry-run does, and each short name to its long one. ParseOptions turns each word into a name
 * and an optional inline value, picks a row by arity and applies it in argument order, so a later
 * option overrides an earlier one. UsageText and the docs walk the same table.
 */
#include "cli/Options.h"

#include <functional>
#include <map>
#include <string_view>

#include "engine/ConversionSettings.h"
#include "engine/EncoderTable.h"
#include "engine/NumberText.h"

namespace tarnick {
namespace {

// TryIntegerFromText gives no value for text that is not an integer; the message names both the
// option and the text.
int ParseInteger(const std::string& option, const std::string& value) {
  auto n = TryIntegerFromText(value);
  if (!n) throw UsageError(option + ": '" + value + "' is not an integer");
  return *n;
}

// "a, b or c".
std::string Listed(const std::vector<std::string>& words) {
  // Example: {a, b, c} gives a, b or c; {a, b} gives a or b; one word stands alone and none gives
  // empty text.
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i)
    text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
  return text;
}

std::string Range(int low, int high) {
  return std::to_string(low) + " to " + std::to_string(high);
}

std::vector<std::string> SizeWords() {
  std::vector<std::string> words;
  for (const FrameSize& s : FrameSizes) words.push_back(FrameSizeText(s));
  return words;
}

std::vector<std::string> CodecWords() {
  std::vector<std::string> words;
  for (const VideoEncoderRow& row : VideoEncoders) words.push_back(AsciiLower(row.ListName));
  return words;
}

std::vector<std::string> RateWords() {
  std::vector<std::string> words;
  for (int hz : SampleRates) words.push_back(std::to_string(hz));
  return words;
}

FrameSize ParseSize(const std::string& option, const std::string& value) {
  // FrameSizeRowOf gives a row of FrameSizes, or a negative number when the text names none.
  if (int row = FrameSizeRowOf(value); row >= 0) return FrameSizes[static_cast<std::size_t>(row)];
  throw UsageError(option + ": '" + value + "' is not one of " + Joined(SizeWords(), ", "));
}

VideoCodec ParseCodec(const std::string& option, const std::string& value) {
  // Names match without regard to case, and are listed lowercased in messages and completions.
  for (const VideoEncoderRow& row : VideoEncoders)
    if (EqualsIgnoringAsciiCase(row.ListName, value)) return row.Codec;
  throw UsageError(option + ": '" + value + "' is not one of " + Joined(CodecWords(), ", "));
}

int ParseRate(const std::string& option, const std::string& value) {
  // Both tests must pass: the text must be an integer and one of SampleRates.
  if (auto hz = TryIntegerFromText(value))
    if (SampleRateRowOf(*hz) >= 0) return *hz;
  throw UsageError(option + ": '" + value + "' is not one of " + Joined(RateWords(), ", "));
}

std::string NonEmpty(const std::string& option, const std::string& value) {
  // An empty value, such as --output "", is refused rather than taken as unset.
  if (value.empty()) throw UsageError(option + ": the value is empty");
  return value;
}

using Apply = decltype(OptionRow::Apply);

OptionRow Flag(std::string name, char shortName, std::string help,
               std::function<void(CliOptions&)> set) {
  OptionRow row;
  row.Long = std::move(name);
  row.Short = shortName;
  row.Help = std::move(help);
  // Flags take no value: the name and value handed to Apply are ignored.
  row.Apply = [set = std::move(set)](CliOptions& o, const std::string&, const std::string&) {
    set(o);
  };
  return row;
}

OptionRow Valued(std::string name, char shortName, std::string valueName, std::string help,
                 Apply apply, ValueCompletion completion = ValueCompletion::None,
                 std::vector<std::string> choices = {}) {
  OptionRow row;
  row.Long = std::move(name);
  row.Short = shortName;
  row.Arity = OptionArity::Value;
  row.ValueName = std::move(valueName);
  row.Help = std::move(help);
  row.Apply = std::move(apply);
  row.Completion = completion;
  row.Choices = std::move(choices);
  return row;
}

std::vector<OptionRow> MakeTable() {
  using C = ValueCompletion;
  std::vector<OptionRow> t;
  // Rows go in the order the usage text, the manual and the completions show them; each Apply
  // parses and checks its own value.
  t.push_back(Valued(
      "--preset", 'p', "N|NAME", "preset by position (1 = first line of profile.txt) or name",
      [](CliOptions& o, auto& n, auto& v) { o.Preset = NonEmpty(n, v); }, C::Preset));
  t.push_back(Valued(
      "--size", 0, "WxH", Joined(SizeWords(), ", "),
      [](CliOptions& o, auto& n, auto& v) { o.Frame = ParseSize(n, v); }, C::Choices, SizeWords()));
  t.push_back(Valued(
      "--codec", 0, "NAME", Listed(CodecWords()),
      [](CliOptions& o, auto& n, auto& v) { o.Codec = ParseCodec(n, v); }, C::Choices,
      CodecWords()));
  t.push_back(Valued("--fps", 0, "N", "frame rate, " + Range(MinFrameRate, MaxFrameRate),
                     [](CliOptions& o, auto& n, auto& v) { o.FrameRate = ParseInteger(n, v); }));
  t.push_back(Valued("--video-kbps", 0, "N", "video bit rate, " + Range(MinVideoKbps, MaxVideoKbps),
                     [](CliOptions& o, auto& n, auto& v) { o.VideoKbps = ParseInteger(n, v); }));
  t.push_back(Valued("--audio-kbps", 0, "N", "audio bit rate, " + Range(MinAudioKbps, MaxAudioKbps),
                     [](CliOptions& o, auto& n, auto& v) { o.AudioKbps = ParseInteger(n, v); }));
  t.push_back(Valued(
      "--rate", 0, "HZ", Listed(RateWords()),
      [](CliOptions& o, auto& n, auto& v) { o.SampleRateHz = ParseRate(n, v); }, C::Choices,
      RateWords()));
  t.push_back(Flag("--two-pass", 0, "encode each file in two passes",
                   [](CliOptions& o) { o.TwoPass = true; }));
  t.push_back(Flag("--one-pass", 0, "encode each file in one pass",
                   [](CliOptions& o) { o.TwoPass = false; }));
  t.push_back(Valued("--thumbnail", 0, "SECONDS",
                     "write a thumbnail beside each output, taken at " +
                         Range(MinThumbnailSecond, MaxThumbnailSecond) + " s",
                     [](CliOptions& o, auto& n, auto& v) {
                       // A thumbnail second also turns thumbnails on; since options apply in
                       // argument order, a later --no-thumbnail still turns them off.
                       o.ThumbnailSecond = ParseInteger(n, v);
                       o.SideThumbnail = true;
                     }));
  t.push_back(Flag("--no-thumbnail", 0, "write no thumbnail",
                   [](CliOptions& o) { o.SideThumbnail = false; }));
  t.push_back(Flag("--stretch", 0,
                   "fill the frame, whatever the picture's shape (default: keep the shape and add "
                   "black bars)",
                   [](CliOptions& o) { o.Stretch = true; }));
  t.push_back(Valued(
      "--output", 'o', "DIR",
      "output folder (default: the stored one, else the program folder, or the home folder when "
      "installed)",
      [](CliOptions& o, auto& n, auto& v) { o.OutputFolder = NonEmpty(n, v); }, C::Folder));
  t.push_back(Flag("--psp", 0, "write into the VIDEO folder of the mounted PSP volume",
                   [](CliOptions& o) { o.Psp = true; }));
  t.push_back(Flag("--skip-existing", 0,
                   "leave a file alone whose output exists and is newer than it",
                   [](CliOptions& o) { o.SkipExisting = true; }));
  t.push_back(Flag("--no-overwrite", 'n', "leave a file alone whose output exists, however old",
                   [](CliOptions& o) { o.NoOverwrite = true; }));
  t.push_back(Valued("--jobs", 'j', "N",
                     "convert up to N files at once (default 1, 0 = one per core)",
                     [](CliOptions& o, auto& n, auto& v) {
                       o.Jobs = ParseInteger(n, v);
                       // Only negatives are refused here; 0 is kept as given.
                       if (o.Jobs < 0) throw UsageError(n + ": '" + v + "' is below 0");
                     }));
  t.push_back(Flag("--json", 0,
                   "one JSON object per event on standard output; the progress goes to standard "
                   "error then",
                   [](CliOptions& o) { o.Json = true; }));
  t.push_back(
      Flag("--quiet", 'q', "no progress and no summary; errors are still shown", [](CliOptions& o) {
        // --quiet and --verbose clear each other, so the later of the two wins.
        o.Quiet = true;
        o.Verbose = false;
      }));
  t.push_back(Flag("--verbose", 'v', "also each encoder line as built, and the encoder log",
                   [](CliOptions& o) {
                     o.Verbose = true;
                     o.Quiet = false;
                   }));
  t.push_back(Valued(
      "--settings", 0, "FILE", "read the settings from FILE instead of Tarnick.ini",
      [](CliOptions& o, auto& n, auto& v) { o.SettingsFile = NonEmpty(n, v); }, C::File));
  t.push_back(Valued(
      "--profile", 0, "FILE", "read the presets from FILE instead of profile.txt",
      [](CliOptions& o, auto& n, auto& v) { o.ProfileFile = NonEmpty(n, v); }, C::File));
  t.push_back(Flag("--dry-run", 0,
                   "print every encoder run of each file as it would run (quoted for a shell), "
                   "run nothing",
                   [](CliOptions& o) {
                     // The plain form resets DryRunDescribed, so --dry-run=described followed by
                     // --dry-run ends in the adapted style.
                     o.DryRun = true;
                     o.DryRunDescribed = false;
                   }));
  OptionRow described = Flag("--dry-run", 0, "print the conversion lines as built before adapting",
                             [](CliOptions& o) { o.DryRun = o.DryRunDescribed = true; });
  // A second row under the long name --dry-run: ByName holds both, and ParseOptions picks this one
  // only when '=' follows.
  described.Arity = OptionArity::Attached;
  described.ValueName = "described";
  t.push_back(std::move(described));
  t.push_back(
      Flag("--list-presets", 0, "print the presets", [](CliOptions& o) { o.ListPresets = true; }));
  t.push_back(Flag("--help", 'h', "print this text", [](CliOptions& o) { o.Help = true; }));
  t.push_back(Flag("--version", 0, "print the version", [](CliOptions& o) { o.Version = true; }));
  return t;
}

// The rows of one long name, and the long name of each short one.
struct TableIndex {
  std::map<std::string, std::vector<const OptionRow*>> ByName;
  std::map<std::string, std::string> ShortToLong;
};

const TableIndex& Index() {
  // Built once on first use; the row pointers stay valid because the table is a static vector that
  // never changes.
  static const TableIndex index = [] {
    TableIndex i;
    for (const OptionRow& row : OptionTable()) {
      i.ByName[row.Long].push_back(&row);
      if (row.Short) i.ShortToLong[std::string{'-', row.Short}] = row.Long;
    }
    return i;
  }();
  return index;
}

// The first row of the given arity, or null; in this table no long name has two rows of one arity.
const OptionRow* RowOf(const std::vector<const OptionRow*>& rows, OptionArity arity) {
  for (const OptionRow* row : rows)
    if (row->Arity == arity) return row;
  return nullptr;
}

// Words cut to lines of at most `width` characters.
std::vector<std::string> Wrapped(const std::string& text, std::size_t width) {
  // Starts with one empty line so the first word never opens a new one; a word wider than width
  // stays whole on its own line. Example, width 10: "aa bb cc dd" gives "aa bb cc" and "dd", since
  // 8 + 1 + 2 is 11.
  std::vector<std::string> lines{""};
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    pos = end + 1;
  }
  return lines;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() {
  static const std::vector<OptionRow> table = MakeTable();
  return table;
}

std::string OptionSynopsis(const OptionRow& row) {
  // Examples: "-o, --output DIR" for a valued row with a short name, "--dry-run=described" for the
  // attached row.
  std::string text = row.Short ? std::string{'-', row.Short} + ", " + row.Long : row.Long;
  if (row.Arity == OptionArity::Value) text += " " + row.ValueName;
  if (row.Arity == OptionArity::Attached) text += "=" + row.ValueName;
  return text;
}

CliOptions ParseOptions(const std::vector<std::string>& args) {
  CliOptions o;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a path, as is everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      o.Paths.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only a word starting with -- is cut at '='; -o=x takes the short branch and gives --output
    // the value =x.
    if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    } else if (arg[1] != '-') {
      // A short name not in the table leaves name as the whole word, which the lookup below
      // rejects.
      auto alias = Index().ShortToLong.find(arg.substr(0, 2));
      if (alias != Index().ShortToLong.end()) {
        name = alias->second;
        // -odir is --output with the value dir.
        if (arg.size() > 2) {
          // Short flags are not bundled: "-qv" is no option.
          if (!RowOf(Index().ByName.at(name), OptionArity::Value))
            throw UsageError(arg + ": unknown option");
          inlineValue = arg.substr(2);
        }
      }
    }
    auto found = Index().ByName.find(name);
    if (found == Index().ByName.end()) throw UsageError(name + ": unknown option");
    const auto& rows = found->second;
    // A value row, when present, takes any value; the attached row only matters for names without
    // one.
    const OptionRow* valued = RowOf(rows, OptionArity::Value);
    // --dry-run=described applies the attached row, any other word after '=' is refused, and
    // --quiet=1 ends in "takes no value".
    if (inlineValue && !valued) {
      if (const OptionRow* attached = RowOf(rows, OptionArity::Attached)) {
        if (*inlineValue != attached->ValueName)
          throw UsageError(name + ": only \"" + attached->ValueName + "\" may follow '='");
        attached->Apply(o, name, *inlineValue);
        continue;
      }
      throw UsageError(name + ": takes no value");
    }
    if (!valued) {
      if (const OptionRow* flag = RowOf(rows, OptionArity::None)) {
        flag->Apply(o, name, "");
        continue;
      }
      // Reached only by a name whose rows are all Attached.
      throw UsageError(name + ": needs '=' and a value");
    }
    std::string value;
    if (inlineValue) {
      value = *inlineValue;
    } else {
      // The next word is taken as the value even if it starts with '-': -o --quiet sets the output
      // folder to --quiet.
      if (i + 1 >= args.size()) throw UsageError(name + ": a value is missing");
      value = args[++i];
    }
    valued->Apply(o, name, value);
  }
  // Checked after every argument, so the order of --psp and --output does not matter.
  if (o.Psp && o.OutputFolder) throw UsageError("--psp: cannot be used together with --output");
  return o;
}

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  // Example: {a, b} with ", " gives a, b; an empty list gives empty text.
  for (std::size_t i = 0; i < words.size(); ++i) text += (i ? between : "") + words[i];
  return text;
}

std::string UsageText() {
  // The help starts in this column, right of the widest synopsis; lines are
  // as wide as they always were.
  constexpr std::size_t HelpColumn = 23, Width = 89;
  std::string text =
      "Usage: tarnick-cli [OPTIONS] PATH...\n"
      "Converts video files (folders are searched recursively) into MP4 files for the PSP.\n"
      "\n"
      "Settings come from the preset, then Tarnick.ini, then these options:\n";
  for (const OptionRow& row : OptionTable()) {
    std::string left = "  " + OptionSynopsis(row);
    // A synopsis that leaves fewer than two spaces before the help column gets a line of its own,
    // and its help starts on the next line at the column.
    if (left.size() + 2 > HelpColumn) {
      text += left + "\n";
      left.clear();
    }
    for (const std::string& line : Wrapped(row.Help, Width - HelpColumn)) {
      // The first help line pads the synopsis out to the column; left is cleared after it, so each
      // further line is padded with spaces only.
      left.resize(HelpColumn, ' ');
      text += left + line + "\n";
      left.clear();
    }
  }
  text +=
      "\n"
      "Exit codes: 0 all converted, 1 a file failed or came from a damaged source,\n"
      "2 bad usage, 3 no PSP found, 130 interrupted.\n";
  return text;
}

}  // namespace tarnick
