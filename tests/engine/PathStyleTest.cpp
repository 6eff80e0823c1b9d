/*
 * Tests the path helpers that depend on PathStyle: the folder of a program path, whether a name
 * ends in a separator, the last name component, and trimming trailing separators. Windows style
 * splits on backslash but not where that byte is the second byte of a two-byte character. The
 * \x95\x5C cases show this for every helper. Posix style splits on slash only, so a backslash
 * stays inside a name.
 */
#include <gtest/gtest.h>

#include "engine/PathStyle.h"

namespace tarnick {
namespace {

TEST(PathStyle, ProgramFolder) {
  struct Case {
    PathStyle style;
    std::string program, folder;
  };
  const std::vector<Case> cases{
      {PathStyle::Windows, "C:\\Tools\\a.exe", "C:\\Tools"},
      {PathStyle::Windows, "C:\\a.exe", "C:\\"},
      {PathStyle::Windows, "\\\\srv\\share\\a.exe", "\\\\srv\\share"},
      {PathStyle::Windows, "C:a.exe", "C:"},
      // The folder's last character ends in byte 0x5C; it is no separator.
      {PathStyle::Windows, "C:\\\x95\x5C\\a.exe", "C:\\\x95\x5C"},
      {PathStyle::Posix, "/opt/tarnick/tarnick", "/opt/tarnick"},
      {PathStyle::Posix, "/tarnick", "/"},
      {PathStyle::Posix, "tarnick", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramFolderOf(c.style, c.program), c.folder) << c.program;
}

TEST(PathStyle, TrailByteIsNoSeparator) {
  const std::string name = "C:\\v\\\x95\x5C";
  EXPECT_FALSE(EndsWithSeparator(PathStyle::Windows, name));
  EXPECT_TRUE(EndsWithSeparator(PathStyle::Windows, "D:\\Video\\"));
  // The whole two-byte character is the file name, because its second byte was not taken as a
  // separator.
  EXPECT_EQ(ExtractFileName(PathStyle::Windows, name), "\x95\x5C");
  EXPECT_EQ(ExtractFileName(PathStyle::Posix, "/a/b\\c"), "b\\c");
  EXPECT_TRUE(EndsWithSeparator(PathStyle::Posix, "/media/x/"));
}

TEST(PathStyle, OutputFolderLosesItsTrailingSeparators) {
  struct Case {
    PathStyle style;
    std::string folder, want;
  };
  const std::vector<Case> cases{
      {PathStyle::Posix, "/media/v/Video/", "/media/v/Video"},
      {PathStyle::Posix, "/media/v/Video//", "/media/v/Video"},
      {PathStyle::Posix, "/media/v/Video", "/media/v/Video"},
      {PathStyle::Posix, "//", "/"},
      {PathStyle::Posix, "/", "/"},
      {PathStyle::Posix, "", ""},
      {PathStyle::Windows, "D:\\Video\\", "D:\\Video"},
      {PathStyle::Windows, "D:\\", "D:"},
      {PathStyle::Windows, "\\", ""},
      {PathStyle::Windows, "C:\\v\\\x95\x5C", "C:\\v\\\x95\x5C"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutTrailingSeparators(c.style, c.folder), c.want) << c.folder;
}

}  // namespace
}  // namespace tarnick
