/*
 * A process-wide catalogue, guarded by one mutex, holds the translators of the chosen language and
 * turns each TText into the text a user reads. A TText's string_view conversion looks the text up
 * in the program's translator and caches the result per install generation, so earlier views stay
 * valid after a change of language. InstallCatalogue swaps the program's and Qt's translators,
 * adds them to the application when one exists, and reloads a Japanese translator whatever the
 * language. It then bumps the generation and hands SayingText to SetWording. LanguageOf chooses
 * the language from locale variables, and Filled puts values into "%1".."%9" in one pass.
 */
#include "app/Catalogue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

namespace tarnick {

namespace {

// Generation grows with each install, so cache keys of an earlier language never match again. Kept
// is a deque, so emplace_back never moves the strings already in it and the views in Views keep
// pointing at live text. Views is keyed by the Context and Source pointers, not their contents, so
// one text at two addresses is cached twice.
struct Catalogue {
  std::mutex Lock;
  Language Chosen = Language::English;
  int Generation = 0;
  std::unique_ptr<QTranslator> Own;
  std::unique_ptr<QTranslator> Qt;
  // Japanese whatever the chosen language, to know a shipped text by it.
  std::unique_ptr<QTranslator> Japanese;
  // Every text handed out as a view, kept for the run.
  std::deque<std::string> Kept;
  std::map<std::tuple<int, const char*, const char*>, std::string_view> Views;
};

// A function-local static, built on the first call and shared by every caller afterwards.
Catalogue& TheCatalogue() {
  static Catalogue c;
  return c;
}

// Falls back to the source when there is no context, no loaded translation, or the translation is
// empty; a null source gives an empty string.
std::string Lookup(Catalogue& c, const char* context, const char* source) {
  if (!context || !source || !c.Own) return source ? source : "";
  const QString found = c.Own->translate(context, source);
  return found.isEmpty() ? std::string(source) : found.toStdString();
}

// The language part of a locale or LANGUAGE entry: "ja" of "ja_JP.UTF-8@x".
std::string LanguagePart(const std::string& name) {
  // When none of "_", "." or "@" occurs, find_first_of gives npos and the whole name is kept, so
  // "en" stays "en" and "C" stays "C".
  return name.substr(0, name.find_first_of("_.@"));
}

bool Shipped(const std::string& code) {
  return code == "ja" || code == "en";
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// The first call in a generation looks the text up and stores it; later calls return the same
// view. After InstallCatalogue the generation differs, so the next call looks it up again while
// the old entry stays in Kept.
TText::operator std::string_view() const {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.Lock);
  const auto key = std::make_tuple(c.Generation, Context, Source);
  if (auto it = c.Views.find(key); it != c.Views.end()) return it->second;
  const std::string_view view = c.Kept.emplace_back(Lookup(c, Context, Source));
  c.Views.emplace(key, view);
  return view;
}

LocaleEnvironment LocaleEnvironment::FromProcess() {
  return {Env("LANGUAGE"), Env("LC_ALL"), Env("LC_MESSAGES"), Env("LANG")};
}

Language LanguageOf(const LocaleEnvironment& env) {
  // Example: LC_ALL and LC_MESSAGES empty, LANG "ja_JP.UTF-8", LANGUAGE "fr:ja" gives the locale
  // "ja_JP.UTF-8". LANGUAGE is then read: "fr" is not shipped, "ja" is, so the answer is Japanese.
  // With LANG "C", LANGUAGE is ignored and the code is "C", which means English.
  std::string locale = !env.All.empty()        ? env.All
                       : !env.Messages.empty() ? env.Messages
                       : !env.Lang.empty()     ? env.Lang
                                               : "C";
  std::string code = LanguagePart(locale);
  if (locale != "C" && locale != "POSIX" && !env.Language.empty()) {
    code = "en";
    std::size_t from = 0;
    // The "<=" lets a trailing empty entry ("fr:") be read; after the last entry from becomes size
    // + 1 and the loop ends.
    while (from <= env.Language.size()) {
      std::size_t to = env.Language.find(':', from);
      if (to == std::string::npos) to = env.Language.size();
      const std::string entry = LanguagePart(env.Language.substr(from, to - from));
      if (Shipped(entry)) {
        code = entry;
        break;
      }
      from = to + 1;
    }
  }
  return code == "ja" ? Language::Japanese : Language::English;
}

const char* LanguageCode(Language language) {
  return language == Language::Japanese ? "ja" : "en";
}

bool InstallCatalogue(Language language, const std::string& folder) {
  Catalogue& c = TheCatalogue();
  bool loaded = true;
  {
    std::lock_guard lock(c.Lock);
    // The old translators leave the application before reset destroys them.
    if (c.Own) QCoreApplication::removeTranslator(c.Own.get());
    if (c.Qt) QCoreApplication::removeTranslator(c.Qt.get());
    c.Own.reset();
    c.Qt.reset();
    const QString code = QString::fromLatin1(LanguageCode(language));
    auto own = std::make_unique<QTranslator>();
    // When this load fails, Own stays null and Lookup returns source texts; only a language other
    // than English counts that as a failure.
    if (own->load(QStringLiteral("tarnick_") + code, QString::fromStdString(folder)))
      c.Own = std::move(own);
    else
      loaded = language == Language::English;
    auto qt = std::make_unique<QTranslator>();
    // No Qt translation is loaded for English, and a failed load here does not change the answer.
    if (language != Language::English &&
        qt->load(QStringLiteral("qtbase_") + code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      c.Qt = std::move(qt);
    // Qt's dialogs ask the application's translators; without an
    // application object only the program's own texts are translated.
    if (QCoreApplication::instance()) {
      if (c.Own) QCoreApplication::installTranslator(c.Own.get());
      if (c.Qt) QCoreApplication::installTranslator(c.Qt.get());
    }
    // Reloaded on every install, so JapaneseText follows the folder last given.
    c.Japanese = std::make_unique<QTranslator>();
    if (!c.Japanese->load(QStringLiteral("tarnick_ja"), QString::fromStdString(folder)))
      c.Japanese.reset();
    c.Chosen = language;
    // Invalidates every cached view key of the previous language.
    ++c.Generation;
  }
  // Called after the lock is released.
  SetWording(SayingText);
  return loaded;
}

Language CatalogueLanguage() {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.Lock);
  return c.Chosen;
}

// Example: "%1% - %2" with {"42", "Title"} gives "42% - Title". "%3" with two values, or "%0", is
// copied as written. A value holding "%2" is appended, never scanned again.
std::string Filled(std::string_view pattern, std::initializer_list<std::string> values) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    const std::size_t n = static_cast<std::size_t>(next - '1');
    if (pattern[i] == '%' && next >= '1' && next <= '9' && n < values.size()) {
      out += values.begin()[n];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Takes the same lock as the view conversion; a text without a context, or a missing Japanese
// translator, gives the source.
std::string JapaneseText(const TText& text) {
  Catalogue& c = TheCatalogue();
  std::lock_guard lock(c.Lock);
  if (!text.Context || !c.Japanese) return text.Source;
  const QString found = c.Japanese->translate(text.Context, text.Source);
  return found.isEmpty() ? std::string(text.Source) : found.toStdString();
}

// Copies the cached view into a new string.
std::string Tr(const TText& text) {
  return std::string(std::string_view(text));
}

std::string SayingText(const Saying& s) {
  switch (s.What) {
    case Said::Text:
      return s.Text;
    case Said::CannotOpenFile:
      return Filled(Tr(TARNICK_TEXT("Messages", "Cannot open the file %1")), {s.Path});
    case Said::CannotWriteFile:
      return Filled(Tr(TARNICK_TEXT("Messages", "Cannot write to %1")), {s.Path});
    case Said::FileTooLarge:
      return Filled(
          Tr(TARNICK_TEXT("Messages", "Cannot open the file %1: it is larger than %2 MB")),
          {s.Path, std::to_string(s.Number)});
    case Said::NotAnInteger:
      return Filled(Tr(TARNICK_TEXT("Messages", "'%1' is not an integer")), {s.Text});
    case Said::CannotMakeFolder:
      return Tr(TARNICK_TEXT("Messages", "Cannot create the folder"));
    case Said::ColumnTitle: {
      // The preset list's header row, one title per column after the name.
      static constexpr TText titles[] = {
          {},
          TARNICK_TEXT("Presets", "[Ext]"),
          TARNICK_TEXT("Presets", "[Size]"),
          TARNICK_TEXT("Presets", "[Codec]"),
          TARNICK_TEXT("Presets", "[Frame rate]"),
          TARNICK_TEXT("Presets", "[Bit rate]"),
          TARNICK_TEXT("Presets", "[Codec]"),
          TARNICK_TEXT("Presets", "[Sampling]"),
          TARNICK_TEXT("Presets", "[Bit rate]"),
      };
      // The first table entry is empty, and any Number outside 1 to 8 gives an empty string.
      return s.Number > 0 && s.Number < static_cast<std::int64_t>(std::size(titles))
                 ? Tr(titles[s.Number])
                 : std::string();
    }
  }
  // Reached for a What value the switch does not name.
  return s.Text;
}

}  // namespace tarnick
