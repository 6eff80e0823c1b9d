/*
 * Tests loading and saving StoredSettings through ISettingsFile, using an in-memory fake that logs
 * every read, write and release. A load opens the file once and reads the window position from
 * section SET. It then reads the preset position and values from SET1 and the folder, check boxes
 * and thumbnail second from SET2, and releases the file. The chosen preset line is applied first
 * and stored values override it, except the codec, which is not stored. A save writes twelve keys
 * in a fixed order and releases; a failed write or release throws EFileError naming the file.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/EncoderTable.h"
#include "engine/Exception.h"
#include "engine/SettingsStore.h"

namespace tarnick {
namespace {

// Keys stored by (section, key); the log records every call in order.
struct FakeStore {
  // Keyed by section and key together, so the same key name in two sections stays apart.
  std::map<std::pair<std::string, std::string>, std::string> values;
  std::vector<std::string> log;
  int opens = 0, releases = 0;
  std::string failKey;  // WriteText of this key fails
  bool failRelease = false;
};

class FakeFile : public ISettingsFile {
 public:
  // Counting opens here lets a test check that one load or save opens the file once.
  explicit FakeFile(FakeStore& s) : s_(s) { ++s_.opens; }
  std::string Path() const override { return "/prog/Tarnick.ini"; }
  std::optional<std::string> ReadText(std::string_view section,
                                      std::string_view key) const override {
    s_.log.push_back("read " + std::string(section) + "/" + std::string(key));
    auto it = s_.values.find({std::string(section), std::string(key)});
    // A missing key returns nullopt, which differs from an empty value; OutputFolderCases depends
    // on that difference.
    if (it == s_.values.end()) return std::nullopt;
    return it->second;
  }
  bool WriteText(std::string_view section, std::string_view key, std::string_view value) override {
    // A failing key returns before it is logged or stored, so neither the log nor the values show
    // it.
    if (key == s_.failKey) return false;
    s_.log.push_back("write " + std::string(section) + "/" + std::string(key) + "=" +
                     std::string(value));
    s_.values[{std::string(section), std::string(key)}] = std::string(value);
    return true;
  }
  bool Release() override {
    ++s_.releases;
    s_.log.push_back("release");
    // Release is counted and logged even when it reports failure.
    return !s_.failRelease;
  }

 private:
  FakeStore& s_;
};

// Preset k: size row k, codec MPEG4 for k = 3, 10 * k fps, 100 * k kbps,
// rate row k - 1, 32 * k kbps.
const std::vector<std::string> Presets = {
    "one,mp4,320x240,LIBX264,10fps,100kbps,AAC,44100Hz,32kbps",
    "two,mp4,640x480,LIBX264,20fps,200kbps,AAC,41000Hz,64kbps",
    "three,mp4,368x208,MPEG4,30fps,300kbps,AAC,24000Hz,96kbps",
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  FakeStore store;
  StoredSettings current;  // what the window shows before the load
  std::vector<std::string> presets = Presets;
  // Each call makes a fresh FakeFile over the shared store, so opens counts loads and saves alike.
  SettingsFileOpener open = [this] { return std::make_unique<FakeFile>(store); };

  void Set(const std::string& section, const std::string& key, const std::string& v) {
    store.values[{section, key}] = v;
  }
  // /prog is the program folder, which becomes the output folder when none is stored.
  SettingsLoad Load() { return LoadStoredSettings(open, current, presets, "/prog"); }
  // A load without failure: its settings.
  StoredSettings Loaded() {
    SettingsLoad load = Load();
    EXPECT_FALSE(load.Error) << load.Error->Message();
    return load.Settings;
  }
};

TEST_F(SettingsStoreTest, NoFileKeepsTheCurrentValuesUnderTheFirstPreset) {
  current.Conversion.TwoPass = true;
  current.Conversion.ThumbnailSecond = 9;
  StoredSettings want = current;
  want.PresetIndex = 1;
  SetFrameSizeRow(want.Conversion, 1);
  want.Conversion.FrameRate = 10;
  want.Conversion.VideoKbps = 100;
  SetSampleRateRow(want.Conversion, 1);
  want.Conversion.AudioKbps = 32;
  want.Conversion.OutputFolder = "/prog";
  EXPECT_EQ(Loaded(), want);
  EXPECT_EQ(store.opens, 1);
  EXPECT_EQ(store.releases, 1);
}

TEST_F(SettingsStoreTest, ReadsEveryKeyInOrderThenReleases) {
  Load();
  // Only these twelve keys are read, one at a time in this order, and release comes after the last
  // read.
  std::vector<std::string> want = {
      "read SET/M_LEFT", "read SET/M_TOP", "read SET1/C0", "read SET1/C1",  "read SET1/C2",
      "read SET1/C3",    "read SET1/C4",   "read SET1/C5", "read SET2/C11", "read SET2/C12",
      "read SET2/C13",   "read SET2/C14",  "release"};
  EXPECT_EQ(store.log, want);
}

TEST_F(SettingsStoreTest, StoredPresetPositionOutsideTheLinesMeansTheFirst) {
  for (const char* c0 : {"0", "-1", "4", "99", "x"}) {
    Set("SET1", "C0", c0);
    StoredSettings s = Loaded();
    EXPECT_EQ(s.PresetIndex, 1) << c0;
    EXPECT_EQ(s.Conversion.FrameRate, 10) << c0;
  }
}

TEST_F(SettingsStoreTest, StoredValuesOverrideThePresetButNotItsCodec) {
  // C0 picks line three, C1 sets the frame rate and C5 the size row. C2 and C3 are missing, so
  // line three's 300kbps and sample-rate row 3 stay.
  Set("SET1", "C0", "3");
  Set("SET1", "C1", "25");
  Set("SET1", "C5", "0");
  StoredSettings s = Loaded();
  EXPECT_EQ(s.PresetIndex, 3);
  EXPECT_EQ(std::string(VideoEncoderOf(s.Conversion.Codec).ListName), "MPEG4");  // never stored
  EXPECT_EQ(s.Conversion.FrameRate, 25);
  EXPECT_EQ(FrameSizeRow(s.Conversion), 0);
  EXPECT_EQ(s.Conversion.VideoKbps, 300);  // not stored: the preset's
  EXPECT_EQ(SampleRateRow(s.Conversion), 3);
}

TEST_F(SettingsStoreTest, WithoutPresetLinesTheValuesBeforeStand) {
  // With no preset lines, C0 is kept only when it is 0; any other value, or none, gives -1. No
  // preset is applied, so only the stored C2 changes the current values.
  presets.clear();
  const struct {
    const char* c0;
    int index;
  } cases[] = {{nullptr, -1}, {"0", 0}, {"1", -1}, {"-1", -1}};
  for (const auto& c : cases) {
    store.values.clear();
    if (c.c0) Set("SET1", "C0", c.c0);
    Set("SET1", "C2", "700");
    StoredSettings want = current;
    want.PresetIndex = c.index;
    want.Conversion.VideoKbps = 700;
    want.Conversion.OutputFolder = "/prog";
    EXPECT_EQ(Loaded(), want) << (c.c0 ? c.c0 : "(missing)");
  }
}

TEST_F(SettingsStoreTest, StoredNumbersEndInTheControlsRanges) {
  const struct {
    const char* key;
    const char* text;
    // A pointer to member lets one table check fields of different names.
    int ConversionSettings::*field;
    int want;
  } cases[] = {
      {"C1", "99", &ConversionSettings::FrameRate, 30},
      {"C1", "0", &ConversionSettings::FrameRate, 1},
      {"C2", "-5", &ConversionSettings::VideoKbps, 48},
      {"C2", "769", &ConversionSettings::VideoKbps, 768},
      {"C3", "7", &ConversionSettings::SampleRateHz, 24000},
      {"C3", "-1", &ConversionSettings::SampleRateHz, 48000},
      {"C4", "1000", &ConversionSettings::AudioKbps, 128},
      {"C4", "31", &ConversionSettings::AudioKbps, 32},
      {"C5", "-1", &ConversionSettings::FrameWidth, 160},
      {"C5", "6", &ConversionSettings::FrameWidth, 720},
  };
  // Frame rate is held to 1..30, video kbps to 48..768 and audio kbps to 32..128. The sample-rate
  // row is held too: 7 gives 24000Hz and -1 gives 48000Hz. So is the size row: -1 gives width 160
  // and 6 gives 720.
  for (const auto& c : cases) {
    store.values.clear();
    Set("SET1", c.key, c.text);
    EXPECT_EQ(Loaded().Conversion.*c.field, c.want) << c.key << "=" << c.text;
  }
  // The thumbnail second is held to 0..60.
  const std::pair<const char*, int> seconds[] = {{"61", 60}, {"-1", 0}, {"60", 60}};
  for (const auto& [text, want] : seconds) {
    store.values.clear();
    Set("SET2", "C14", text);
    EXPECT_EQ(Loaded().Conversion.ThumbnailSecond, want) << text;
  }
}

TEST_F(SettingsStoreTest, IntegerValuesFollowTheNumberRule) {
  struct Case {
    const char* text;
    int left;
  } cases[] = {{"0x40", 64}, {"$40", 64}, {" 64", 64},  {"64", 64},  {"64px", 20},
               {"64 ", 20},  {"", 20},    {"-30", -30}, {"+007", 7}, {"x", 20}};
  // M_LEFT follows the shared integer rule, so hex and leading spaces are read, while any trailing
  // text or a non-number keeps the earlier 20. M_TOP stays 20 because it is never set.
  for (const auto& c : cases) {
    Set("SET", "M_LEFT", c.text);
    StoredSettings s = Loaded();
    EXPECT_EQ(s.Left, c.left) << '"' << c.text << '"';
    EXPECT_EQ(s.Top, 20) << '"' << c.text << '"';
  }
}

TEST_F(SettingsStoreTest, CheckBoxesTakeAnyNonZeroAndKeepTheirStateOnNonNumbers) {
  struct Case {
    const char* text;
    bool before, after;
  } cases[] = {{"2", false, true},  {"0", true, false}, {"abc", false, false},
               {"abc", true, true}, {"", true, true},   {"1", false, true}};
  // Both check boxes become true for any nonzero integer and false for 0. Text that is not an
  // integer, the empty one included, leaves the state from before.
  for (const auto& c : cases) {
    current.Conversion.TwoPass = c.before;
    current.Conversion.SideThumbnail = c.before;
    Set("SET2", "C12", c.text);
    Set("SET2", "C13", c.text);
    StoredSettings s = Loaded();
    EXPECT_EQ(s.Conversion.TwoPass, c.after) << c.text;
    EXPECT_EQ(s.Conversion.SideThumbnail, c.after) << c.text;
  }
}

TEST_F(SettingsStoreTest, OutputFolderCases) {
  struct Case {
    std::string before;
    std::optional<std::string> c11;
    std::string want;
  } cases[] = {{"", std::nullopt, "/prog"},
               {"/somewhere", std::nullopt, "/somewhere"},
               // The empty value is the value, not "missing": the current
               // folder goes, then the default takes its place.
               {"/somewhere", std::string(""), "/prog"},
               {"", std::string("/home/u/Video/"), "/home/u/Video"},
               {"", std::string("/home/u/Video//"), "/home/u/Video"},
               {"", std::string("/"), "/"},
               {"", std::string("/home/u/ビデオ"), "/home/u/ビデオ"}};
  // Trailing separators are trimmed from a stored folder, a lone / stays, and non-ASCII names pass
  // unchanged.
  for (const auto& c : cases) {
    store.values.clear();
    current.Conversion.OutputFolder = c.before;
    if (c.c11) Set("SET2", "C11", *c.c11);
    EXPECT_EQ(Loaded().Conversion.OutputFolder, c.want) << c.c11.value_or("(missing)");
  }
}

TEST_F(SettingsStoreTest, FailingPresetStopsTheLoadThere) {
  // Line one's 29.97fps fails, so the load stops there. M_LEFT was already applied and the preset
  // index set, while stored C1 and C11 are never read.
  presets[0] = "bad,mp4,640x480,XVID,29.97fps,384kbps,AAC,44100Hz,96kbps";
  Set("SET", "M_LEFT", "100");
  Set("SET1", "C1", "25");
  Set("SET2", "C11", "/out");
  SettingsLoad load = Load();
  ASSERT_TRUE(load.Error);
  EXPECT_EQ(load.Error->Message(), "'29.97' は整数ではありません");
  StoredSettings want = current;
  want.Left = 100;
  want.PresetIndex = 1;
  // The preset's size and codec came before its failing column.
  SetFrameSizeRow(want.Conversion, 2);
  want.Conversion.Codec = VideoCodec::Xvid;
  EXPECT_EQ(load.Settings, want);
  // The file is still released after the failed preset, and nothing past C0 is read.
  std::vector<std::string> log = {"read SET/M_LEFT", "read SET/M_TOP", "read SET1/C0", "release"};
  EXPECT_EQ(store.log, log);
}

TEST_F(SettingsStoreTest, SaveWritesTheTwelveKeysInOrderThenReleases) {
  StoredSettings s;
  s.Left = -5;
  s.Top = 300;
  s.PresetIndex = 2;
  SetFrameSizeRow(s.Conversion, 4);
  s.Conversion.VideoKbps = 512;
  s.Conversion.FrameRate = 24;
  SetSampleRateRow(s.Conversion, 0);
  s.Conversion.AudioKbps = 96;
  s.Conversion.OutputFolder = "/home/u/ビデオ";
  s.Conversion.TwoPass = true;
  s.Conversion.SideThumbnail = false;
  s.Conversion.ThumbnailSecond = 0;
  SaveStoredSettings(s, open);
  // Numbers are written as decimal text and check boxes as 1 or 0. C3 holds the sample-rate row
  // and C5 the frame-size row, and no key holds the codec.
  std::vector<std::string> want = {"write SET/M_LEFT=-5",
                                   "write SET/M_TOP=300",
                                   "write SET1/C0=2",
                                   "write SET1/C1=24",
                                   "write SET1/C2=512",
                                   "write SET1/C3=0",
                                   "write SET1/C4=96",
                                   "write SET1/C5=4",
                                   "write SET2/C11=/home/u/ビデオ",
                                   "write SET2/C12=1",
                                   "write SET2/C13=0",
                                   "write SET2/C14=0",
                                   "release"};
  EXPECT_EQ(store.log, want);
}

TEST_F(SettingsStoreTest, SavedValuesLoadBack) {
  StoredSettings s;
  s.Left = 123;
  s.Top = 4;
  s.PresetIndex = 3;
  SetFrameSizeRow(s.Conversion, 0);
  s.Conversion.Codec = VideoCodec::Mpeg4;  // preset 3's: the codec is never stored
  s.Conversion.VideoKbps = 600;
  s.Conversion.FrameRate = 7;
  SetSampleRateRow(s.Conversion, 2);
  s.Conversion.AudioKbps = 40;
  s.Conversion.OutputFolder = "/out";
  s.Conversion.TwoPass = true;
  s.Conversion.SideThumbnail = false;
  s.Conversion.ThumbnailSecond = 33;
  SaveStoredSettings(s, open);
  // The saved values come back equal because stored keys override preset 3, and preset 3's codec
  // matches the one set here.
  EXPECT_EQ(Loaded(), s);
}

TEST_F(SettingsStoreTest, FailedWriteStopsAtThatKeyWithTheFileInTheMessage) {
  // C0 and C1 are written, then the write of C2 fails. The save throws and writes nothing after
  // C2, yet the file is still released once.
  store.failKey = "C2";
  try {
    SaveStoredSettings(current, open);
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message(), "/prog/Tarnick.ini に書き込めません");
  }
  EXPECT_TRUE(store.values.count({"SET1", "C1"}));
  EXPECT_FALSE(store.values.count({"SET1", "C2"}));
  EXPECT_FALSE(store.values.count({"SET1", "C3"}));
  EXPECT_EQ(store.releases, 1);
}

TEST_F(SettingsStoreTest, FailedFlushIsAFailedSave) {
  // Every write succeeds, but Release reports failure, and that alone makes the save throw.
  store.failRelease = true;
  try {
    SaveStoredSettings(current, open);
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.Message(), "/prog/Tarnick.ini に書き込めません");
  }
  EXPECT_EQ(store.releases, 1);
}

TEST(SettingsFilePath, BesideTheProgram) {
  // The file name is joined with one separator unless the folder already ends in one. A bare drive
  // C: gets none, giving a drive-relative path.
  EXPECT_EQ(SettingsFilePath(PathStyle::Posix, "/opt/tarnick"), "/opt/tarnick/Tarnick.ini");
  EXPECT_EQ(SettingsFilePath(PathStyle::Posix, "/"), "/Tarnick.ini");
  EXPECT_EQ(SettingsFilePath(PathStyle::Windows, "C:\\Tools"), "C:\\Tools\\Tarnick.ini");
  EXPECT_EQ(SettingsFilePath(PathStyle::Windows, "C:\\"), "C:\\Tarnick.ini");
  EXPECT_EQ(SettingsFilePath(PathStyle::Windows, "C:"), "C:Tarnick.ini");
}

}  // namespace
}  // namespace tarnick
