#include "engine/SourceOrder.h"

#include <gtest/gtest.h>

#include "support/SharedRuleCases.h"

namespace tarnick {
namespace {

int Sign(int v) {
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

TEST(SourceOrder, LettersCompareWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"a.avi", "A.avi", 0}, {"é.avi", "É.avi", 0},   {"Ä", "ä", 0},
      {"Ж", "ж", 0},         {"Ω", "ω", 0},           {"Ａ", "ａ", 0},
      {"Ł", "ł", 0},         {"Ÿ", "ÿ", 0},           {"/a/B.avi", "/a/b.AVI", 0},
      {"a", "b", -1},        {"B", "a", 1},           {"Z.avi", "ä.avi", -1},
      {"_a", "A", -1},  // letters compare as small ones, after "_"
      {"a", "ab", -1},       {"", "a", -1},           {"", "", 0},
      {"z", "\xff", -1},                               // a stray byte sorts after every letter
      {"\x81", "\xff", -1},  {"\xc3", "\xc3\xa9", 1},  // a cut character is a stray byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareSourcePaths(c.a, c.b)), c.order) << c.a << " " << c.b;
    EXPECT_EQ(Sign(CompareSourcePaths(c.b, c.a)), -c.order) << c.b << " " << c.a;
  }
}

// Paths that share a head and part of a character: the equal bytes are
// skipped, the character they end in still compares whole.
TEST(SourceOrder, SharedHeadsEndingInsideACharacter) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"/v/\xc3\xa9.avi", "/v/\xc3\x89.avi", 0},  // é É: they differ in the second byte
      {"/v/\xef\xbc\xa1", "/v/\xef\xbd\x81", 0},  // Ａ ａ
      {"/v/\xe2\x85\xa0", "/v/\xe2\x85\xb0", 0},  // Ⅰ ⅰ: in the third byte
      {"/v/\xc3", "/v/\xc3\xa9", 1},              // a cut character is a stray byte
      {"/v/\xc3\xa9z", "/v/\xc3\xa9Z", 0},
      {"/v/\xc3\xa9"
       "a",
       "/v/\xc3\xa9"
       "b",
       -1},
      {"/v/\xc3\xa9", "/v/\xc3\xa9", 0},
      {"/v/\xe3\x81\x82", "/v/\xe3\x81\x84", -1},  // あ い
      {"/v/\xe3\x81", "/v/\xe3\x81\x82", 1},       // two stray bytes after every letter
      {"/v/\xff\xc3\xa9", "/v/\xff\xc3\x89", 0},   // a stray byte before a letter
      {"/v/ab", "/v/aB", 0},
      {"/v/a", "/v/ab", -1},
      {"/v/Z", "/v/\xc3\xa4", -1},  // Z before ä
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(CompareSourcePaths(c.a, c.b)), c.order) << c.a << " " << c.b;
    EXPECT_EQ(Sign(CompareSourcePaths(c.b, c.a)), -c.order) << c.b << " " << c.a;
  }
}

TEST(SourceOrder, InsertGoesAfterEqualItems) {
  std::vector<std::string> items = {"/a/B.avi", "/a/b.avi", "/a/c.avi"};
  EXPECT_EQ(SourceInsertPosition(items, "/a/A.avi"), 0u);
  EXPECT_EQ(SourceInsertPosition(items, "/a/b.AVI"), 2u);
  EXPECT_EQ(SourceInsertPosition(items, "/a/C.avi"), 3u);
  EXPECT_EQ(SourceInsertPosition({}, "x"), 0u);
}

TEST(SourceOrder, SortingAndInsertingOneByOneAgree) {
  std::vector<std::string> sorted = test::SourceNamesGiven;
  SortSourcePaths(sorted);
  EXPECT_EQ(sorted, test::SourceNamesSorted);
  std::vector<std::string> inserted;
  for (const std::string& name : test::SourceNamesGiven)
    inserted.insert(
        inserted.begin() + static_cast<std::ptrdiff_t>(SourceInsertPosition(inserted, name)), name);
  EXPECT_EQ(inserted, sorted);
}

}  // namespace
}  // namespace tarnick
