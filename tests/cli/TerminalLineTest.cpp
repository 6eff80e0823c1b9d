#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cli/TerminalLine.h"

namespace tarnick {
namespace {

TEST(TerminalLine, DisplayWidthCountsTerminalColumns) {
  const struct {
    const char* Text;
    int Columns;
  } cases[] = {
      {"", 0},           {"a.avi -> a.mp4", 14}, {"日本語の動画", 12},
      {"ｱｲｳ", 3},                            // half-width katakana
      {"Ｔａｒ", 6},                         // full-width Latin
      {"か\u3099", 2},                       // a combining voiced mark adds nothing
      {"e\u0301", 1},                        // nor does an accent
      {"한국", 4},       {"\U0001F600", 2},  // an emoji
      {"\U00020B9F", 2},                     // a kanji beyond the first plane
      {"…", 1},          {"\xff\xfe", 2},    // bytes that are no UTF-8: one column each
      {"\xe6\x97", 2},                       // a cut sequence, too
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.Text), c.Columns) << c.Text;
}

TEST(TerminalLine, CutsKeepTheStartAndTheEnd) {
  const std::string ascii = "a.avi -> a.mp4";
  const std::string japanese = "動画ファイル.avi -> 動画ファイル.mp4";
  const struct {
    std::string Text;
    int Columns;
    std::string Middle;
    std::string End;
  } cases[] = {
      {ascii, 14, ascii, ascii},
      {ascii, 9, "a.av….mp4", "a.avi ->…"},
      // The extension is kept while the start keeps a column.
      {ascii, 7, "a.….mp4", "a.avi …"},
      {ascii, 5, "a.…p4", "a.av…"},
      {ascii, 1, "…", "…"},
      {ascii, 0, "", ""},
      // A wide character that would pass the columns is left out: the end
      // takes what fits, the start the rest.
      {japanese, 11, "動画フ….mp4", "動画ファイ…"},
      {japanese, 12, "動画…ル.mp4", "動画ファイ…"},
      // A mark stays with its letter.
      {"xe\u0301e\u0301e\u0301e\u0301y", 4, "x…e\u0301y", "xe\u0301e\u0301…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text + " in " + std::to_string(c.Columns));
    EXPECT_EQ(CutInMiddle(c.Text, c.Columns), c.Middle);
    EXPECT_EQ(CutAtEnd(c.Text, c.Columns), c.End);
    EXPECT_LE(DisplayWidth(CutInMiddle(c.Text, c.Columns)), c.Columns);
  }
}

// Without a terminal the COLUMNS variable tells, else 80.
TEST(TerminalLine, ColumnsOfNoTerminal) {
  const char* was = std::getenv("COLUMNS");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  const struct {
    const char* Columns;
    int Expected;
  } cases[] = {{"55", 55}, {"132", 132}, {"", 80}, {"wide", 80}, {"-3", 80}, {"0", 80}};
  for (const auto& c : cases) {
    setenv("COLUMNS", c.Columns, 1);
    EXPECT_EQ(TerminalColumns(fd), c.Expected) << c.Columns;
  }
  unsetenv("COLUMNS");
  EXPECT_EQ(TerminalColumns(fd), 80);
  close(fd);
  if (saved) setenv("COLUMNS", saved->c_str(), 1);
}

}  // namespace
}  // namespace tarnick
