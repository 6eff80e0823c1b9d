#include <gtest/gtest.h>

#include "cli/CliSettings.h"
#include "cli/CliTestHelpers.h"
#include "cli/Options.h"
#include "engine/EncoderTable.h"
#include "engine/Exception.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include <filesystem>
#include "support/SharedRuleCases.h"

namespace tarnick {
namespace {

class CliSettingsTest : public ::testing::Test {
 protected:
  CliSettingsLoad LoadWithProblems(const std::string& ini, const std::vector<std::string>& args,
                                   const std::string& presets = test::TestPresets) {
    dir_.Write("profile.txt", presets);
    const std::string iniPath = dir_.Path("Tarnick.ini");
    if (!ini.empty()) dir_.Write("Tarnick.ini", ini);
    return LoadCliSettings(ReadTextFileLines(dir_.Path("profile.txt")), dir_.Path(),
                           ParseOptions(args), [&] { return OpenSettingsForReading(iniPath); });
  }
  ConversionSettings Load(const std::string& ini, const std::vector<std::string>& args,
                          const std::string& presets = test::TestPresets) {
    return LoadWithProblems(ini, args, presets).Settings;
  }

  test::ScratchDir dir_;
};

TEST_F(CliSettingsTest, NoSettingsFileGivesFirstPresetAndProgramFolder) {
  ConversionSettings s = Load("", {});
  EXPECT_EQ(FrameSizeRow(s), 1);
  EXPECT_EQ(std::string(VideoEncoderOf(s.Codec).ListName), "LIBX264");
  EXPECT_EQ(s.FrameRate, 30);
  EXPECT_EQ(s.VideoKbps, 384);
  EXPECT_EQ(SampleRateRow(s), 1);
  EXPECT_EQ(s.AudioKbps, 96);
  EXPECT_FALSE(s.TwoPass);
  EXPECT_TRUE(s.SideThumbnail);
  EXPECT_EQ(s.ThumbnailSecond, 1);
  EXPECT_EQ(s.OutputFolder, dir_.Path());
}

TEST_F(CliSettingsTest, LongStoredOutputFolderIsKeptWholeAsTheWindowKeepsIt) {
  ConversionSettings s = Load("[SET2]\r\nC11=" + test::LongStoredFolder() + "\r\n", {});
  EXPECT_EQ(s.OutputFolder, test::LongStoredFolder());
}

TEST_F(CliSettingsTest, StoredValuesOverrideStoredPresetAndOptionsOverrideBoth) {
  const std::string ini =
      "[SET1]\r\nC0=3\r\nC1=25\r\nC4=$30\r\n[SET2]\r\nC11=/videos/out/"
      "\r\nC12=1\r\nC13=0\r\nC14=99\r\n";
  ConversionSettings s = Load(ini, {});
  EXPECT_EQ(std::string(VideoEncoderOf(s.Codec).ListName),
            "MPEG4");  // the third preset's codec: it is never stored
  EXPECT_EQ(FrameSizeRow(s), 3);
  EXPECT_EQ(s.FrameRate, 25);      // stored over the preset's 24
  EXPECT_EQ(s.VideoKbps, 256);     // the preset's, nothing stored
  EXPECT_EQ(SampleRateRow(s), 2);  // 41000Hz
  EXPECT_EQ(s.AudioKbps, 48);      // $30
  EXPECT_EQ(s.OutputFolder, "/videos/out");
  EXPECT_TRUE(s.TwoPass);
  EXPECT_FALSE(s.SideThumbnail);
  EXPECT_EQ(s.ThumbnailSecond, 60);  // clamped like the spin edit

  s = Load(ini, {"--fps", "10", "--one-pass", "--thumbnail", "5", "--output", "/elsewhere",
                 "--codec", "libxvid", "--size", "720x480"});
  EXPECT_EQ(s.FrameRate, 10);
  EXPECT_FALSE(s.TwoPass);
  EXPECT_TRUE(s.SideThumbnail);
  EXPECT_EQ(s.ThumbnailSecond, 5);
  EXPECT_EQ(s.OutputFolder, "/elsewhere");
  EXPECT_EQ(std::string(VideoEncoderOf(s.Codec).ListName), "LIBXVID");
  EXPECT_EQ(FrameSizeRow(s), 5);
  EXPECT_EQ(s.AudioKbps, 48);  // not named by an option: the stored value stays
}

TEST_F(CliSettingsTest, ChosenPresetReplacesStoredEncodingValuesButNotTheOthers) {
  const std::string ini = "[SET1]\r\nC0=3\r\nC1=25\r\nC2=700\r\nC5=0\r\n[SET2]\r\nC12=1\r\n";
  ConversionSettings s = Load(ini, {"--preset", "2"});
  EXPECT_EQ(s.FrameRate, 30);
  EXPECT_EQ(s.VideoKbps, 768);
  EXPECT_EQ(FrameSizeRow(s), 4);
  EXPECT_EQ(std::string(VideoEncoderOf(s.Codec).ListName), "LIBX264");
  EXPECT_TRUE(s.TwoPass);  // two-pass, thumbnail and folder are no preset's

  s = Load(ini, {"--preset", "2", "--fps", "20"});
  EXPECT_EQ(s.FrameRate, 20);
}

TEST_F(CliSettingsTest, PresetByNameAndOutOfRangeStoredPreset) {
  EXPECT_EQ(std::string(VideoEncoderOf(Load("", {"--preset", "Third"}).Codec).ListName), "MPEG4");
  EXPECT_EQ(FrameSizeRow(Load("", {"--preset", "first one"})), 1);  // letter case as a fallback
  EXPECT_EQ(std::string(VideoEncoderOf(Load("", {"--preset", "Fourth"}).Codec).ListName),
            "LIBXVID");
  // A stored position past the last preset, or the header row: the first preset.
  for (const char* c0 : {"9", "0", "-1", "junk"})
    EXPECT_EQ(FrameSizeRow(Load(std::string("[SET1]\nC0=") + c0 + "\n", {})), 1) << c0;
}

TEST_F(CliSettingsTest, OptionValuesClampLikeTheControls) {
  ConversionSettings s =
      Load("", {"--fps", "99", "--video-kbps", "1", "--audio-kbps", "1000", "--thumbnail", "-4"});
  EXPECT_EQ(s.FrameRate, 30);
  EXPECT_EQ(s.VideoKbps, 48);
  EXPECT_EQ(s.AudioKbps, 128);
  EXPECT_EQ(s.ThumbnailSecond, 0);
  s = Load("[SET1]\nC1=0\nC3=7\nC5=-3\n", {});
  EXPECT_EQ(s.FrameRate, 1);
  EXPECT_EQ(SampleRateRow(s), 3);
  EXPECT_EQ(FrameSizeRow(s), 0);
}

TEST_F(CliSettingsTest, BadPresetOptionsAndBrokenPresetLines) {
  for (const char* bad : {"0", "5", "99999999999", "Fifth"}) {
    EXPECT_THROW(Load("", {"--preset", bad}), UsageError) << bad;
  }
  // A broken line stops at its column as in the window: the values before
  // it stay, the problem is named with its position and the column's whole
  // text, and a later preset and the options still apply.
  const std::string broken = "Broken,mp4,640x480,MPEG4,1'2fps,384kbps,AAC,44100Hz,96kbps\n";
  const std::string fifthBroken = std::string(test::TestPresets) + broken;
  const struct {
    std::string ini;
    std::vector<std::string> args;
    std::string presets;
    std::vector<PresetProblem> problems;
    int sizeRow;
    int fps;
  } cases[] = {
      {"", {"--preset", "1"}, broken, {{1, "1'2"}}, 2, DefaultFrameRate},
      // The stored (first) preset holds; the chosen one stops at its rate.
      {"", {"--preset", "5"}, fifthBroken, {{5, "1'2"}}, 2, 30},
      {"[SET1]\nC0=5\nC1=9\n", {}, fifthBroken, {{5, "1'2"}}, 2, DefaultFrameRate},
      // The stored preset fails, the chosen one and the options hold.
      {"[SET1]\nC0=5\n", {"--preset", "2", "--fps", "12"}, fifthBroken, {{5, "1'2"}}, 4, 12},
  };
  for (const auto& c : cases) {
    const CliSettingsLoad load = LoadWithProblems(c.ini, c.args, c.presets);
    EXPECT_EQ(load.Problems, c.problems) << c.ini;
    EXPECT_EQ(FrameSizeRow(load.Settings), c.sizeRow) << c.ini;
    EXPECT_EQ(load.Settings.FrameRate, c.fps) << c.ini;
    EXPECT_EQ(load.Settings.OutputFolder, dir_.Path()) << c.ini;
  }
}

TEST_F(CliSettingsTest, CatalogueWithoutPresetsKeepsTheLayoutValues) {
  ConversionSettings s = Load("[SET1]\nC1=12\n", {}, "");
  EXPECT_EQ(FrameSizeRow(s), 1);
  EXPECT_EQ(s.VideoKbps, 384);
  EXPECT_EQ(s.FrameRate, 12);
  EXPECT_THROW(Load("", {"--preset", "1"}, ""), UsageError);
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// Files far beyond what a person writes: a few MiB are read whole; past the
// bound, the message names it. A settings file asked for by name must be
// read; the stored one is passed over with a warning.
TEST(CliLargeFiles, SettingsAndPresetsAreReadWholeUpToABoundThatIsNamed) {
  test::ScratchDir dir;
  const std::string presets = dir.Write("profile.txt", test::TestPresets);
  const std::string mid =
      dir.Write("mid.ini", "[SET1]\r\nC0=2\r\n;" + std::string(2u << 20, 'x') + "\r\n");
  const std::string huge = dir.Write(
      "huge.ini", "[SET1]\r\nC0=2\r\n;" + std::string(MaxSettingsFileBytes, 'x') + "\r\n");
  const std::string a = dir.Write("a.avi", "x");
  test::InstallFakeEncoder(dir.Path());
  const std::vector<std::string> dry{"--dry-run=described", a};

  auto run = [&](std::vector<std::string> args) {
    args.insert(args.end(), dry.begin(), dry.end());
    return test::RunIn(dir.Path(), args);
  };
  test::CliRun r = run({"--profile", presets, "--settings", mid});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("-s 480x272"), std::string::npos) << r.Out;  // the second preset

  r = run({"--profile", presets, "--settings", huge});
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err, "tarnick-cli: --settings: " + huge + ": not read: larger than 64 MiB\n");

  // The stored file beside the program.
  std::filesystem::rename(huge, dir.Path("Tarnick.ini"));
  r = run({"--profile", presets});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err, "tarnick-cli: warning: " + dir.Path("Tarnick.ini") +
                       ": not read: larger than 64 MiB; its settings are not used\n");
  EXPECT_NE(r.Out.find("-s 320x240"), std::string::npos) << r.Out;  // the first preset

  std::string list = test::TestPresets;
  while (list.size() < (20u << 20)) list += test::TestPresets;
  const std::string long20 = dir.Write("long.txt", list);
  r = test::RunIn(dir.Path(), {"--profile", long20, "--list-presets"});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_GT(test::Lines(r.Out).size(), 200000u);
  list.resize(MaxTextFileBytes + 1);
  const std::string beyond = dir.Write("beyond.txt", list);
  r = test::RunIn(dir.Path(), {"--profile", beyond, "--list-presets"});
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Err, "tarnick-cli: --profile: " + beyond + ": not read: larger than 64 MiB\n");
}

}  // namespace
}  // namespace tarnick
