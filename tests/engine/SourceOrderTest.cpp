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

// What one insert at a time gives, the rule a merge must keep.
std::vector<std::string> InsertedOneByOne(std::vector<std::string> list,
                                          const std::vector<std::string>& taken) {
  for (const std::string& p : taken)
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(SourceInsertPosition(list, p)), p);
  return list;
}

TEST(SourceOrder, MergeGivesTheOrderOfOneInsertAtATime) {
  struct Case {
    const char* what;
    std::vector<std::string> list;  // already in order
    std::vector<std::string> taken;
    std::vector<std::size_t> rows;
  } cases[] = {
      {"into an empty list", {}, {"b", "A", "a", "c"}, {0, 1, 2, 3}},
      {"nothing taken", {"a", "b"}, {}, {}},
      {"equal ones after those there, in arrival order",
       {"/x/B.avi", "/x/c.avi"},
       {"/x/b.AVI", "/x/a.avi", "/x/b.avi"},
       {0, 2, 3}},
      {"all after the list", {"a", "b"}, {"d", "c"}, {2, 3}},
      {"all before the list", {"m", "n"}, {"b", "a"}, {0, 1}},
      {"the same path again", {"/v/x.avi"}, {"/v/x.avi", "/v/x.avi"}, {1, 2}},
      {"between every entry", {"b", "d", "f"}, {"g", "e", "c", "a"}, {0, 2, 4, 6}},
      {"letters of other scripts",
       {"/o/ä.avi", "/o/Ж.avi"},
       {"/o/ж.avi", "/o/Ä.avi", "/o/A.avi"},
       {0, 2, 4}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> list = c.list;
    const std::vector<std::size_t> rows = MergeSourcePaths(list, c.taken);
    EXPECT_EQ(list, InsertedOneByOne(c.list, c.taken)) << c.what;
    EXPECT_EQ(rows, c.rows) << c.what;
  }
}

// Many takes of many paths, equal ones among them, against the rule; the
// rows name the taken paths where they landed.
TEST(SourceOrder, RepeatedMergesAgreeWithInsertingEveryPath) {
  const char* const names[] = {"a", "A", "b", "B", "é", "É", "ab", "aB", "z", "\xff"};
  std::vector<std::string> merged, inserted;
  unsigned seed = 7;
  for (int take = 0; take < 40; ++take) {
    std::vector<std::string> taken;
    for (int i = take % 7; i > 0; --i) {
      seed = seed * 1103515245u + 12345u;
      taken.push_back(std::string("/f/") + names[(seed >> 16) % std::size(names)] + ".avi");
    }
    const std::vector<std::size_t> rows = MergeSourcePaths(merged, taken);
    inserted = InsertedOneByOne(inserted, taken);
    ASSERT_EQ(merged, inserted) << "take " << take;
    ASSERT_EQ(rows.size(), taken.size());
    std::vector<std::string> landed, sortedTaken = taken;
    for (std::size_t r : rows) landed.push_back(merged[r]);
    SortSourcePaths(sortedTaken);
    EXPECT_EQ(landed, sortedTaken) << "take " << take;
  }
}

}  // namespace
}  // namespace tarnick
