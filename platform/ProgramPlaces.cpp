/*
 * Works out where the program reads its presets, guide and data, and where it writes settings,
 * output and scratch files. A profile.txt beside a writable program folder puts everything in that
 * folder (portable). Otherwise settings go under the XDG config home, scratch files under the XDG
 * cache home and output in the home folder. Presets and data then come from beside the program
 * when a profile.txt is there, else from the user's config copy or the installed data folder.
 * MakeWritableFolders creates the folders an installed layout writes into.
 */
#include "platform/ProgramPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/PathStyle.h"
#include "engine/SettingsStore.h"

#ifndef TARNICK_DATA_FROM_BIN
// Relative to the program's folder; a build may define it for its own layout.
#define TARNICK_DATA_FROM_BIN "../share/tarnick"
#endif

namespace tarnick {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// XDG says a relative value is to be ignored.
std::string XdgFolder(const char* name, const std::string& home, const char* fallback) {
  const std::string v = Env(name);
  // For example XDG_CONFIG_HOME="cfg" is relative and gives home + "/.config".
  if (!v.empty() && v.front() == '/') return v;
  return home + "/" + fallback;
}

// By bytes: the path need not be UTF-8.
bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// profile.txt beside the program, built the way the window has always built
// it (a root folder keeps its one separator).
std::string BesideProgram(const std::string& folder, const char* name) {
  std::string path = folder;
  if (!EndsWithSeparator(NativePathStyle, path)) path += PathSeparator(NativePathStyle);
  return path + name;
}

}  // namespace

UserFolders UserFolders::FromProcess() {
  UserFolders u;
  u.Home = Env("HOME");
  // An unset or empty HOME falls back to Qt's home folder.
  if (u.Home.empty()) u.Home = QDir::homePath().toStdString();
  u.ConfigHome = XdgFolder("XDG_CONFIG_HOME", u.Home, ".config");
  u.CacheHome = XdgFolder("XDG_CACHE_HOME", u.Home, ".cache");
  return u;
}

ProgramPlaces PortablePlaces(const std::string& programFolder) {
  ProgramPlaces p;
  p.ProgramFolder = programFolder;
  p.SettingsFile = SettingsFilePath(NativePathStyle, programFolder);
  p.ProfileFile = BesideProgram(programFolder, "profile.txt");
  p.ReadmeFile = programFolder + "/Readme.txt";
  p.DataFolder = programFolder;
  p.EncoderFolder = programFolder;
  p.OutputFolder = programFolder;
  p.ScratchFolder = programFolder;
  return p;
}

std::string ExecutablePath() {
#ifdef __linux__
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // /proc/self/exe names the running binary by bytes; elsewhere, or when it fails, Qt's
  // application path is encoded to local bytes.
  if (!error && !self.empty()) return self.string();
#endif
  return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

std::string InstalledDataFolder(const std::string& programFolder) {
  // By bytes, like every path here.
  return std::filesystem::path(programFolder + "/" + TARNICK_DATA_FROM_BIN)
      .lexically_normal()
      .string();
}

ProgramPlaces ChooseProgramPlaces(const std::string& programFolder, const UserFolders& user,
                                  const std::string& dataFolder) {
  return ChooseProgramPlaces(programFolder, user, dataFolder,
                             ::access(programFolder.c_str(), W_OK) == 0);
}

ProgramPlaces ChooseProgramPlaces(const std::string& programFolder, const UserFolders& user,
                                  const std::string& dataFolder, bool programFolderWritable) {
  const std::string beside = BesideProgram(programFolder, "profile.txt");
  const bool presetsBeside = IsFile(beside);
  // A profile.txt beside the program is not enough on its own: without write access the settings
  // could not be saved there.
  if (presetsBeside && programFolderWritable) return PortablePlaces(programFolder);

  const std::string data = dataFolder.empty() ? InstalledDataFolder(programFolder) : dataFolder;
  const std::string config = user.ConfigHome + "/tarnick";
  ProgramPlaces p;
  p.Installed = true;
  p.ProgramFolder = programFolder;
  p.SettingsFile = config + "/" + std::string(SettingsFileName);
  p.OutputFolder = user.Home;
  p.ScratchFolder = user.CacheHome + "/tarnick";
  if (presetsBeside) {
    // A portable copy that cannot be written: its own presets, guide and
    // encoder; only what is written goes to the user's folders.
    p.ProfileFile = beside;
    p.ReadmeFile = programFolder + "/Readme.txt";
    p.DataFolder = programFolder;
    p.EncoderFolder = programFolder;
    return p;
  }
  // A user's own profile.txt in the config folder wins over the installed one.
  p.ProfileFile = IsFile(config + "/profile.txt") ? config + "/profile.txt" : data + "/profile.txt";
  p.ReadmeFile = data + "/Readme.txt";
  p.DataFolder = data;
  return p;
}

bool MakeWritableFolders(const ProgramPlaces& places) {
  // A portable layout writes into the program folder, which exists and was found writable.
  if (!places.Installed) return true;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(places.SettingsFile).parent_path(),
                                      error);
  // Only the settings file's folder and the scratch folder are made; the output folder is the home
  // folder.
  if (error) return false;
  std::filesystem::create_directories(places.ScratchFolder, error);
  return !error;
}

}  // namespace tarnick
