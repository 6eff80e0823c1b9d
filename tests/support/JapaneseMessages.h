#pragma once

#include <cstdlib>

#include "app/Catalogue.h"

namespace tarnick::testsupport {

// The tests of the described texts read them in Japanese: the messages
// locale is made Japanese (LC_ALL would override it), and the catalogue
// installed from the build's program folder as the program installs it.
inline void UseJapaneseMessages() {
  ::unsetenv("LC_ALL");
  ::setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
  ::setenv("LANGUAGE", "ja", 1);
  InstallCatalogue(LanguageOf(LocaleEnvironment::FromProcess()), TARNICK_BIN_DIR);
}

}  // namespace tarnick::testsupport
