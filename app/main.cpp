#include <QApplication>
#include <QIcon>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/Entry.h"
#include "controls/Accessible.h"
#include "engine/PathStyle.h"
#include "platform/ProgramPlaces.h"
#include "toolkit/Application.h"

#ifndef TARNICK_VERSION
#define TARNICK_VERSION "unknown"
#endif

namespace {

// While the window system is opened: Qt's complaints about the display
// are kept back, and its abort becomes one line and exit code 1.
QtMessageHandler previousHandler = nullptr;

void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr,
                 "tarnick: no display could be opened (DISPLAY=%s, WAYLAND_DISPLAY=%s); the window "
                 "needs one, tarnick-cli works without\n",
                 display ? display : "", wayland ? wayland : "");
    std::fflush(stderr);
    std::_Exit(1);
  }
  if (context.category && std::strncmp(context.category, "qt.qpa", 6) == 0) return;
  if (previousHandler) previousHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before the window system is asked for, so they work anywhere.
  const tarnick::WindowArguments given = tarnick::ReadWindowArguments(argc, argv);
  if (given.Version) {
    std::cout << "tarnick " << TARNICK_VERSION << "\n";
    return 0;
  }
  if (given.Help) {
    std::cout << tarnick::WindowUsageText();
    return 0;
  }
  // Every other argument is a path: Qt sees none of them, so a file named
  // "-reverse" or "-style" is a file, and "-platform x.avi" no option.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  previousHandler = qInstallMessageHandler(StartupMessages);
  tarnick::TApplication app(qtArgc, qtArgv);
  qInstallMessageHandler(previousHandler);
  // After the application object, whose own factory would answer first.
  tarnick::InstallControlAccessibility();
  app.SetTitle("Tarnick");
  // The dock matches the window to its launcher by this name (and by the
  // class "Tarnick", the entry's StartupWMClass); the icon is the entry's.
  QGuiApplication::setDesktopFileName("jp.example.tarnick.Tarnick");
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addFile(QString(":/icons/%1x%1/jp.example.tarnick.Tarnick.png").arg(size));
  QApplication::setWindowIcon(icon);
  tarnick::TMainFormOptions options;
  options.Places = tarnick::ChooseProgramPlaces(
      tarnick::ProgramFolderOf(tarnick::NativePathStyle, tarnick::ExecutablePath()),
      tarnick::UserFolders::FromProcess());
  // The user's language, before the first text is made.
  tarnick::UseLanguage(tarnick::LanguageOf(tarnick::LocaleEnvironment::FromProcess()),
                       options.Places->DataFolder);
  // Bytes: Qt's list of them is decoded text, which loses a name that is no
  // UTF-8.
  options.Arguments = given.Paths;
  return tarnick::RunEntry(std::move(options));
}
