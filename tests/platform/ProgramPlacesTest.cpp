/*
 * Tests for choosing where the program keeps settings, presets, readme, encoder, output and
 * scratch files. The fixture builds, inside a temporary folder, a prefix with bin and
 * share/tarnick holding a profile, plus a UserFolders whose home, config and cache also lie in
 * that folder, so no real user folder is touched. Each test then decides by where profile.txt
 * exists and whether the program folder is writable, and checks that ChooseProgramPlaces picks
 * portable or installed places and that MakeWritableFolders creates only the folders the installed
 * case needs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/ProgramPlaces.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;

// A prefix with bin/ and share/tarnick/, and a home of its own.
class ProgramPlacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path().toStdString();
    bin_ = root_ + "/prefix/bin";
    data_ = root_ + "/prefix/share/tarnick";
    fs::create_directories(bin_);
    fs::create_directories(data_);
    Write(data_ + "/profile.txt");
    user_.Home = root_ + "/home";
    user_.ConfigHome = root_ + "/home/.config";
    user_.CacheHome = root_ + "/home/.cache";
  }
  static void Write(const std::string& path) {
    // The content is one preset line; the tests check only which path is chosen.
    std::ofstream(path) << "A,mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps\n";
  }

  QTemporaryDir tmp_;
  std::string root_, bin_, data_;
  UserFolders user_;
};

TEST_F(ProgramPlacesTest, AWritableFolderWithProfileKeepsEverythingBesideTheProgram) {
  Write(bin_ + "/profile.txt");
  const ProgramPlaces p = ChooseProgramPlaces(bin_, user_);
  EXPECT_FALSE(p.Installed);
  EXPECT_EQ(p.ProgramFolder, bin_);
  EXPECT_EQ(p.SettingsFile, bin_ + "/Tarnick.ini");
  EXPECT_EQ(p.ProfileFile, bin_ + "/profile.txt");
  EXPECT_EQ(p.ReadmeFile, bin_ + "/Readme.txt");
  EXPECT_EQ(p.EncoderFolder, bin_);
  EXPECT_EQ(p.OutputFolder, bin_);
  EXPECT_EQ(p.ScratchFolder, bin_);
  // Portable makes no folders anywhere.
  EXPECT_TRUE(MakeWritableFolders(p));
  // Home was never created, which shows that portable places make no folders.
  EXPECT_FALSE(fs::exists(user_.Home));
}

TEST_F(ProgramPlacesTest, NoProfileBesideTheProgramIsInstalled) {
  const ProgramPlaces p = ChooseProgramPlaces(bin_, user_);
  EXPECT_TRUE(p.Installed);
  EXPECT_EQ(p.SettingsFile, user_.ConfigHome + "/tarnick/Tarnick.ini");
  EXPECT_EQ(p.ProfileFile, data_ + "/profile.txt");
  EXPECT_EQ(p.ReadmeFile, data_ + "/Readme.txt");
  EXPECT_EQ(p.EncoderFolder, "");
  EXPECT_EQ(p.OutputFolder, user_.Home);
  EXPECT_EQ(p.ScratchFolder, user_.CacheHome + "/tarnick");

  EXPECT_TRUE(MakeWritableFolders(p));
  EXPECT_TRUE(fs::is_directory(user_.ConfigHome + "/tarnick"));
  EXPECT_TRUE(fs::is_directory(user_.CacheHome + "/tarnick"));
}

TEST_F(ProgramPlacesTest, TheUsersOwnProfileWinsOverTheInstalledOne) {
  fs::create_directories(user_.ConfigHome + "/tarnick");
  Write(user_.ConfigHome + "/tarnick/profile.txt");
  EXPECT_EQ(ChooseProgramPlaces(bin_, user_).ProfileFile,
            user_.ConfigHome + "/tarnick/profile.txt");
  // A folder by that name is no profile.
  fs::remove(user_.ConfigHome + "/tarnick/profile.txt");
  // A folder at the profile's path is passed over, and the installed profile is chosen instead.
  fs::create_directories(user_.ConfigHome + "/tarnick/profile.txt");
  EXPECT_EQ(ChooseProgramPlaces(bin_, user_).ProfileFile, data_ + "/profile.txt");
}

// A portable copy on read-only media: its own presets, guide and encoder are
// used; only the settings and scratch files go to the user's folders.
TEST_F(ProgramPlacesTest, AReadOnlyProgramFolderWithAProfileReadsItsOwnPresets) {
  Write(bin_ + "/profile.txt");
  Write(data_ + "/profile.txt");
  // The last argument reports the program folder as not writable; {} is passed for the third.
  const ProgramPlaces p = ChooseProgramPlaces(bin_, user_, {}, false);
  EXPECT_TRUE(p.Installed);
  EXPECT_EQ(p.ProfileFile, bin_ + "/profile.txt");
  EXPECT_EQ(p.ReadmeFile, bin_ + "/Readme.txt");
  EXPECT_EQ(p.EncoderFolder, bin_);
  EXPECT_EQ(p.SettingsFile, user_.ConfigHome + "/tarnick/Tarnick.ini");
  EXPECT_EQ(p.ScratchFolder, user_.CacheHome + "/tarnick");
  EXPECT_EQ(p.OutputFolder, user_.Home);
  // Writable, the same folder is portable.
  EXPECT_FALSE(ChooseProgramPlaces(bin_, user_, {}, true).Installed);
}

TEST_F(ProgramPlacesTest, TheFolderIsAskedWhetherItCanBeWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  Write(bin_ + "/profile.txt");
  // Owner read and search only, so the folder cannot be written; permissions are restored before
  // the checks so the temporary folder can still be removed.
  fs::permissions(bin_, fs::perms::owner_read | fs::perms::owner_exec);
  const ProgramPlaces p = ChooseProgramPlaces(bin_, user_);
  fs::permissions(bin_, fs::perms::owner_all);
  EXPECT_TRUE(p.Installed);
  EXPECT_EQ(p.ProfileFile, bin_ + "/profile.txt");
}

TEST_F(ProgramPlacesTest, TheDataFolderIsFoundFromTheProgramFolder) {
  // The data folder is share/tarnick under the parent of the bin folder.
  EXPECT_EQ(InstalledDataFolder("/usr/bin"), "/usr/share/tarnick");
  EXPECT_EQ(InstalledDataFolder("/opt/moved/bin"), "/opt/moved/share/tarnick");
  EXPECT_EQ(InstalledDataFolder(bin_), data_);
}

TEST(UserFolders, FollowTheXdgVariablesAndIgnoreRelativeOnes) {
  const auto keep = [](const char* n) {
    const char* v = std::getenv(n);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  // Saved so the variables can be put back as they were, including unset.
  const auto home = keep("HOME"), config = keep("XDG_CONFIG_HOME"), cache = keep("XDG_CACHE_HOME");
  ::setenv("HOME", "/h", 1);
  ::setenv("XDG_CONFIG_HOME", "/c", 1);
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  const UserFolders u = UserFolders::FromProcess();
  EXPECT_EQ(u.Home, "/h");
  EXPECT_EQ(u.ConfigHome, "/c");
  // The relative XDG_CACHE_HOME is ignored, and the default under HOME is used.
  EXPECT_EQ(u.CacheHome, "/h/.cache");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserFolders::FromProcess().ConfigHome, "/h/.config");
  const auto restore = [](const char* n, const std::optional<std::string>& v) {
    if (v)
      ::setenv(n, v->c_str(), 1);
    else
      ::unsetenv(n);
  };
  restore("HOME", home);
  restore("XDG_CONFIG_HOME", config);
  restore("XDG_CACHE_HOME", cache);
}

}  // namespace
}  // namespace tarnick
