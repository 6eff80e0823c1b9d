#pragma once

#include <string>
#include <vector>

#include "app/Catalogue.h"
#include "app/Mainwindow1.h"

namespace tarnick {

// The window's command line: "--help" and "--version" before a "--" are
// answered; "--" ends them, and every other argument is a path (toolkit
// options included: Qt never sees them).
struct WindowArguments {
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Paths;
};
WindowArguments ReadWindowArguments(int argc, const char* const* argv);
std::string WindowUsageText();

// Makes `language` the windows' (texts from `dataFolder`, the guides' and
// translations' folder); returns whether its translation was found.
bool UseLanguage(Language language, const std::string& dataFolder);

// The entry's steps after the application object exists: the main window,
// the message loop, and one error box for whatever escapes (a missing
// profile.txt: no window is ever shown). Always answers 0.
int RunEntry(TMainFormOptions options = {});

}  // namespace tarnick
