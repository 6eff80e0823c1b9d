/*
 * Makes the man OPTIONS section and the bash and zsh completion scripts by walking OptionTable in
 * order, so each lists the names and values the parser takes. A row of Attached arity, the
 * --dry-run=described form, is shown three ways: its own man entry, a bash word and case arm, and
 * in zsh an optional argument merged into the entry of the row with the same long name. Roff and
 * SingleQuoted escape text for their target language; Sentence turns a help text into a
 * capitalised sentence.
 */
#include "cli/OptionDocs.h"

#include <algorithm>
#include <map>
#include <vector>

#include "cli/Options.h"

namespace tarnick {
namespace {

// Text as man(7) prints it: no hyphen is taken for a line break point or a
// minus sign, no line starts a request.
std::string Roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // The zero-width \& goes only before a leading dot or apostrophe; inside a line these are plain
  // text, but each tag and help starts a line of its own.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The help as a sentence; a first word with other than letters is a name
// (libx264) and keeps its case.
std::string Sentence(std::string help) {
  // The first word ends at a space, comma or semicolon: "frame rate, 1 to 30" gives frame and
  // becomes "Frame rate, 1 to 30.", while a first word holding a digit is left as written.
  const std::string first = help.substr(0, help.find_first_of(" ,;"));
  const bool word = !first.empty() && std::all_of(first.begin(), first.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'';
  });
  // Only a leading ASCII lowercase letter changes; the period is added in every case.
  if (word && help[0] >= 'a' && help[0] <= 'z') help[0] = static_cast<char>(help[0] - 'a' + 'A');
  return help + ".";
}

// Every name a row answers to.
std::vector<std::string> Names(const OptionRow& row) {
  std::vector<std::string> names;
  if (row.Short) names.push_back(std::string{'-', row.Short});
  names.push_back(row.Long);
  return names;
}

// A word inside single quotes of a shell script.
std::string SingleQuoted(const std::string& text) {
  std::string out = "'";
  // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string ManOptionsSection() {
  std::string text = ".SH OPTIONS\n";
  for (const OptionRow& row : OptionTable()) {
    std::vector<std::string> names;
    for (const std::string& n : Names(row)) names.push_back("\\fB" + Roff(n) + "\\fR");
    std::string tag = Joined(names, ", ");
    if (row.Arity == OptionArity::Value) tag += " \\fI" + Roff(row.ValueName) + "\\fR";
    // Each name ends with the three characters \fR, so the =value goes in just before the last
    // one's: \fB\-\-dry\-run\fR becomes \fB\-\-dry\-run=described\fR, all in bold.
    if (row.Arity == OptionArity::Attached) tag.insert(tag.size() - 3, "=" + Roff(row.ValueName));
    // .TP takes the next line as the tag and indents the help line under it.
    text += ".TP\n" + tag + "\n" + Roff(Sentence(row.Help)) + "\n";
  }
  return text;
}

std::string BashCompletion() {
  std::vector<std::string> words;
  std::map<std::string, std::vector<std::string>> byAction;  // case pattern list per action
  for (const OptionRow& row : OptionTable()) {
    // An attached row is offered whole, as --dry-run=described, among the option words.
    for (const std::string& n : Names(row))
      words.push_back(row.Arity == OptionArity::Attached ? n + "=" + row.ValueName : n);
    // Only rows that take a separate value get an arm keyed on the previous word.
    if (row.Arity != OptionArity::Value) continue;
    std::string action;
    switch (row.Completion) {
      case ValueCompletion::Choices:
        action =
            "COMPREPLY=($(compgen -W " + SingleQuoted(Joined(row.Choices, " ")) + " -- \"$cur\"))";
        break;
      case ValueCompletion::Preset:
        action = "_tarnick_cli_presets";
        break;
      case ValueCompletion::Folder:
        action = "_tarnick_cli_files -d";
        break;
      case ValueCompletion::File:
        action = "_tarnick_cli_files";
        break;
      case ValueCompletion::None:
        action = ":";  // a number or a name: nothing to offer, and no file names
        break;
    }
    // Grouped by action text, so options with the same action share one arm such as
    // --settings|--profile, and the arms come in the map's sorted order.
    for (const std::string& n : Names(row)) byAction[action].push_back(n);
  }
  // Arms of attached rows come first: after --dry-run and '=' only the value name is offered;
  // without '=' the arm ends the case, and option words or files are offered below it.
  std::string cases;
  for (const OptionRow& row : OptionTable())
    if (row.Arity == OptionArity::Attached)
      cases += "    " + row.Long +
               ")\n      if ((attached)); then\n        COMPREPLY=($(compgen -W " +
               SingleQuoted(row.ValueName) + " -- \"$cur\"))\n        return\n      fi\n      ;;\n";
  for (const auto& [action, names] : byAction)
    cases += "    " + Joined(names, "|") + ")\n      " + action + "\n      return\n      ;;\n";

  // The script rejoins bash's split of --size=3, takes every word after -- as a path, then picks a
  // value completion from the previous word, else option words for a word starting with '-', else
  // file names.
  return R"SH(# bash completion for tarnick-cli
# Made from the program's option table when it is built (tarnick-cli-doc);
# change the table, not this file.

# Files (or with -d folders) that start with $cur.
_tarnick_cli_files() {
  if declare -F _filedir >/dev/null; then
    _filedir "$@"
    return
  fi
  compopt -o filenames 2>/dev/null
  local IFS=$'\n'
  if [[ ${1-} == -d ]]; then
    COMPREPLY=($(compgen -d -- "$cur"))
  else
    COMPREPLY=($(compgen -f -- "$cur"))
  fi
}

# The preset numbers the program lists, from the --profile of the line when
# one is given.
_tarnick_cli_presets() {
  local program=${COMP_WORDS[0]} i
  local -a profile=()
  program=${program/#\~/$HOME}
  for ((i = 1; i < COMP_CWORD - 1; i++)); do
    if [[ ${COMP_WORDS[i]} == --profile ]]; then
      if [[ ${COMP_WORDS[i + 1]} == = ]]; then
        profile=(--profile "${COMP_WORDS[i + 2]/#\~/$HOME}")
      else
        profile=(--profile "${COMP_WORDS[i + 1]/#\~/$HOME}")
      fi
    fi
  done
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "$("$program" "${profile[@]}" --list-presets 2>/dev/null |
    cut -f1)" -- "$cur"))
}

_tarnick_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i attached=0
  # bash cuts "--size=3" into "--size", "=" and "3".
  if [[ $cur == = ]]; then
    cur=""
    attached=1
  elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
    attached=1
  fi
  # After "--" every word is a path.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _tarnick_cli_files
      return
    fi
  done
  case $prev in
)SH" + cases +
         R"SH(  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W ')SH" +
         Joined(words, " ") + R"SH(' -- "$cur"))
    return
  fi
  _tarnick_cli_files
}

complete -F _tarnick_cli tarnick-cli
)SH";
}

std::string ZshCompletion() {
  // A bracket would end a description early.
  auto described = [](const std::string& help) {
    std::string out;
    for (char c : help) {
      if (c == '[' || c == ']' || c == '\\') out += '\\';
      out += c;
    }
    return "[" + out + "]";
  };
  // The rows of one name are one entry: --dry-run and --dry-run=described.
  std::map<std::string, const OptionRow*> attached;
  // Attached rows are found by long name so they can be merged into the entry of the plain row.
  for (const OptionRow& row : OptionTable())
    if (row.Arity == OptionArity::Attached) attached[row.Long] = &row;

  std::string entries;
  for (const OptionRow& row : OptionTable()) {
    // Skipped here because each attached row appears inside the entry of its plain row.
    if (row.Arity == OptionArity::Attached) continue;
    std::string entry;
    std::string action;
    if (row.Arity == OptionArity::Value) {
      std::string act;
      switch (row.Completion) {
        case ValueCompletion::Choices:
          act = "(" + Joined(row.Choices, " ") + ")";
          break;
        case ValueCompletion::Preset:
          act = "_tarnick_cli_presets";
          break;
        case ValueCompletion::Folder:
          act = "_files -/";
          break;
        case ValueCompletion::File:
          act = "_files";
          break;
        case ValueCompletion::None:
          // A single space as the action shows the value name and offers nothing.
          act = " ";
          break;
      }
      // One required argument, in the form :message:action.
      action = ":" + row.ValueName + ":" + act;
    }
    std::string help = row.Help;
    if (auto a = attached.find(row.Long); a != attached.end()) {
      // Only "=WORD" in the same word may follow.
      help += "; =" + a->second->ValueName + ": " + a->second->Help;
      // The double colon makes the argument optional, and the only value offered is the value
      // name; this replaces any action set above.
      action = "::" + a->second->ValueName + ":(" + a->second->ValueName + ")";
    }
    const std::string tail = SingleQuoted(described(help) + action);
    const char* longSuffix = row.Arity == OptionArity::Value ? "=" : "";
    // With =- the value may only follow '=' in the same word; a plain = lets it be the same word
    // or the next.
    if (attached.count(row.Long)) longSuffix = "=-";
    if (row.Short) {
      const std::string s{'-', row.Short};
      // The parenthesised pair stops the other name being offered once one is given; + lets a
      // value follow the short name directly or as the next word.
      entry = SingleQuoted("(" + s + " " + row.Long + ")") + "{" + s +
              (row.Arity == OptionArity::Value ? "+" : "") + "," + row.Long + longSuffix + "}" +
              tail;
    } else {
      entry = SingleQuoted(row.Long + longSuffix) + tail;
    }
    // Each entry ends with a backslash, continuing the _arguments call up to the final path spec.
    entries += "  " + entry + " \\\n";
  }
  return R"SH(#compdef tarnick-cli
# zsh completion for tarnick-cli
# Made from the program's option table when it is built (tarnick-cli-doc);
# change the table, not this file.

# The preset numbers the program lists, named, from the --profile of the
# line when one is given.
(( $+functions[_tarnick_cli_presets] )) ||
_tarnick_cli_presets() {
  local -a presets profile
  [[ -n ${opt_args[--profile]} ]] && profile=(--profile ${(Q)opt_args[--profile]})
  presets=(${(f)"$(${~words[1]} $profile --list-presets 2>/dev/null |
    awk -F '\t' '{ gsub(/:/, "\\:", $2); print $1 ":" $2 }')"})
  _describe -t presets preset presets
}

_arguments -S \
)SH" + entries +
         R"SH(  '*:video file or folder:_files'
)SH";
}

}  // namespace tarnick
