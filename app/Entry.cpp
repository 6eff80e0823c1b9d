/*
 * Reads the window's command line, gives its usage text, installs the windows' language and runs
 * the main window inside one catch-all error box.
 */
#include "app/Entry.h"

#include <QApplication>
#include <exception>

#include "toolkit/Application.h"

namespace tarnick {

WindowArguments ReadWindowArguments(int argc, const char* const* argv) {
  WindowArguments given;
  bool options = true;
  // Starts at 1 to skip the program name. Example: "-h -- --version x" sets Help and gives the
  // paths "--version" and "x". An unknown option such as "-x", or a second "--", becomes a path.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-h")) {
      given.Help = true;
    } else if (options && arg == "--version") {
      given.Version = true;
    } else {
      given.Paths.push_back(arg);
    }
  }
  return given;
}

std::string WindowUsageText() {
  return "Usage: tarnick [--help] [--version] [--] [FILE|FOLDER]...\n"
         "Opens the window that converts videos into MP4 files for the PSP. Every FILE\n"
         "and every file below a FOLDER is put in its list. After \"--\" every argument\n"
         "is a path, even one that starts with \"-\".\n"
         "\n"
         "  -h, --help  print this help and exit\n"
         "  --version   print the version and exit\n"
         "\n"
         "Converting without a window: tarnick-cli --help. Manual: man tarnick.\n";
}

bool UseLanguage(Language language, const std::string& dataFolder) {
  return InstallCatalogue(language, dataFolder);
}

// The form lives only inside the try block, so it is destroyed before the error box shows. The
// result of exec is dropped and 0 is returned in every case.
int RunEntry(TMainFormOptions options) {
  try {
    TMainForm1 form(std::move(options));
    form.show();
    QApplication::exec();
  } catch (...) {
    ShowException(std::current_exception());
  }
  return 0;
}

}  // namespace tarnick
