#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/Exception.h"

namespace tarnick {

// A text of the catalogue: the context it is translated in and its English
// source text. What a user reads is its translation in the chosen language
// (`Tr`); a text without a context is no word (a size, a rate, a mark) and
// reads as written. It converts to what the user reads, so a table's names
// read as the window shows them.
struct TText {
  const char* Context = nullptr;
  const char* Source = "";
  constexpr bool empty() const { return Source == nullptr || *Source == '\0'; }
  // Kept for the whole run: a view stays valid after a change of language.
  operator std::string_view() const;
};

// Marks a text for the catalogue (lupdate reads it as QT_TRANSLATE_NOOP).
#define TARNICK_TEXT(context, source) \
  ::tarnick::TText {                  \
    context, source                   \
  }

enum class Language { English, Japanese };

// The locale variables of the environment that decide the messages'
// language, each empty when unset.
struct LocaleEnvironment {
  std::string Language;  // LANGUAGE: a colon list of languages
  std::string All;       // LC_ALL
  std::string Messages;  // LC_MESSAGES
  std::string Lang;      // LANG
  static LocaleEnvironment FromProcess();
};

// gettext's rule: the messages locale is the first of LC_ALL, LC_MESSAGES
// and LANG that is set and not empty ("C" when none is). Unless that locale
// is "C" or "POSIX", LANGUAGE, when set, lists the languages to try in
// order, and the first the program has wins; none of them means the source
// language, English. Without LANGUAGE the messages locale's own language
// decides. Japanese exactly when that gives "ja", English otherwise.
Language LanguageOf(const LocaleEnvironment& env);

// The code of a language in file names ("en", "ja").
const char* LanguageCode(Language language);

// Makes `language` the catalogue's: the program's translation from `folder`
// (tarnick_<code>.qm) and Qt's own for its dialogs (qtbase_<code>.qm from
// Qt's translations, when they are installed), the engine's words (Said)
// through the catalogue. Called again, it replaces the language. False when
// the program's translation was asked for and could not be loaded (English
// needs none).
bool InstallCatalogue(Language language, const std::string& folder);
Language CatalogueLanguage();

// The translation of a text in the installed language; the source text
// when it has none.
std::string Tr(const TText& text);

// A text's Japanese translation whatever the installed language (the
// source text without one): the described texts are known by it.
std::string JapaneseText(const TText& text);

// A translated pattern with "%1", "%2" ... replaced in one pass by values
// kept byte for byte (a path need not be UTF-8, and may hold a "%2").
std::string Filled(std::string_view pattern, std::initializer_list<std::string> values);

// The catalogue's words for what the engine and platform layer say.
std::string SayingText(const Saying& saying);

}  // namespace tarnick
