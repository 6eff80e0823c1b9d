/*
 * Checks the directory helpers: how MatchesPattern applies wildcards, how ListDirectory orders its
 * output and sets each entry's flags at two levels of detail, that folders which cannot be read
 * give an empty list, how LookupEntry and PathExists treat single paths, and how AbsolutePath
 * normalises paths as text. The fixture makes a fresh folder under the temporary directory for
 * each test, and the File and Names helpers fill and read it. TearDown reopens the one folder a
 * test may lock, so the recursive removal can enter it.
 */
#include "platform/DirectoryListing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/RunUnprivileged.h"

namespace fs = std::filesystem;

namespace tarnick {
namespace {

class DirectoryListingTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer that ends in
    // exactly those six characters; on success tmpl holds the created path.
    std::string tmpl = (fs::temp_directory_path() / "tarnick-listing-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    Root = tmpl;
    // The folder is widened to 0755 so that the unprivileged run in
    // FolderThatCannotBeListedGivesNothing can reach Root, and the only lock it meets is the one
    // on the inner folder.
    chmod(Root.c_str(), 0755);
  }
  void TearDown() override {
    // A test may leave Root/locked at mode 0, and remove_all could not descend into it then. The
    // error_code overload keeps a failed removal from throwing out of TearDown.
    chmod((Root + "/locked").c_str(), 0755);
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // The stream is a temporary, so it is flushed and closed before File returns. An empty content
  // still creates an empty file.
  void File(const std::string& rel, const std::string& content = "") {
    std::ofstream(Root + "/" + rel, std::ios::binary) << content;
  }
  // Keeps the listing order, so tests compare order as well as membership.
  std::vector<std::string> Names(const std::string& folder, std::string_view pattern) {
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(folder, pattern)) out.push_back(e.Name);
    return out;
  }
  std::string Root;
};

TEST(DirectoryPattern, Matching) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  // *.* also matches names with no dot or with a leading dot. ASCII case is ignored, but Ä and ä
  // do not match. A * may span any run, including none, and the rest must still reach the end:
  // abcbc matches a*bc past its first bc. ? takes exactly one character, and an empty pattern
  // matches nothing.
  const Case cases[] = {
      {"README", "*.*", true},
      {".profile", "*.*", true},
      {"a.b.c", "*", true},
      {"clip.AVI", "*.avi", true},
      {"clip.avi", "*.AVI", true},
      {"clip.avi.part", "*.avi", false},
      {"clip.mp4", "*.avi", false},
      {"a1.txt", "a?.txt", true},
      {"a.txt", "a?.txt", false},
      {"a12.txt", "a?.txt", false},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abcbc", "a*bc", true},
      {"abcb", "a*bc", false},
      {"x", "", false},
      // "?" takes one whole character, not one byte.
      {"動.txt", "?.txt", true},
      {"動画.txt", "?.txt", false},
      {"Ä", "ä", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " / " << c.pattern;
}

TEST_F(DirectoryListingTest, SortedWithDotEntriesAndDescribed) {
  fs::create_directory(Root + "/sub");
  File("b.txt", "hello");
  File("A.txt");
  File(".h");
  ASSERT_EQ(symlink("sub", (Root + "/link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (Root + "/dangling").c_str()), 0);
  // The expected order puts . and .. first and then the other names in ascending order, and the
  // listing includes links whose target is missing.
  auto entries = ListDirectory(Root, "*.*");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.Name);
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", ".h", "A.txt", "b.txt", "dangling", "link",
                                             "sub"}));
  // By that order, index 4 is b.txt, and its size 5 is the length of hello.
  const auto& b = entries[4];
  EXPECT_EQ(b.Size, 5);
  EXPECT_FALSE(b.IsDirectory);
  EXPECT_TRUE(b.IsArchive);
  EXPECT_TRUE(b.LookedUp);
  EXPECT_TRUE(entries[2].IsHidden);
  // A link to a missing target stays in the listing, is not a directory and still reports itself
  // as a link.
  EXPECT_FALSE(entries[5].IsDirectory);  // dangling
  EXPECT_TRUE(entries[5].IsSymbolicLink);
  // The link is followed, so it reports sub's directory kind as well as being a link.
  EXPECT_TRUE(entries[6].IsDirectory);  // link to sub
  EXPECT_TRUE(entries[6].IsSymbolicLink);
  EXPECT_TRUE(entries[7].IsDirectory);
  EXPECT_FALSE(entries[7].IsSymbolicLink);
  // A directory is expected to report size 0.
  EXPECT_EQ(entries[7].Size, 0);

  // The case of the pattern is ignored. The dot entries, dangling, link and sub drop out because
  // *.TXT needs the .txt ending.
  EXPECT_EQ(Names(Root, "*.TXT"), (std::vector<std::string>{"A.txt", "b.txt"}));

  // Kinds only: what the folder tells, links still looked up.
  auto kinds = ListDirectory(Root, "*.*", EntryDetail::KindOnly);
  // KindOnly must give the same entries in the same order and the same kinds. Only symbolic links
  // get a further lookup, which is why LookedUp equals IsSymbolicLink.
  ASSERT_EQ(kinds.size(), entries.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(kinds[i].Name, entries[i].Name);
    EXPECT_EQ(kinds[i].IsDirectory, entries[i].IsDirectory) << kinds[i].Name;
    EXPECT_EQ(kinds[i].IsArchive, entries[i].IsArchive) << kinds[i].Name;
    EXPECT_EQ(kinds[i].LookedUp, kinds[i].IsSymbolicLink) << kinds[i].Name;
  }
  // b.txt is not looked up at this level, so its size stays 0 instead of 5.
  EXPECT_EQ(kinds[4].Size, 0);
}

TEST_F(DirectoryListingTest, FolderThatCannotBeListedGivesNothing) {
  // A missing path, a regular file and an empty path each give an empty list rather than an error.
  EXPECT_TRUE(ListDirectory(Root + "/missing", "*.*").empty());
  File("plain");
  EXPECT_TRUE(ListDirectory(Root + "/plain", "*.*").empty());
  EXPECT_TRUE(ListDirectory("", "*.*").empty());
  fs::create_directory(Root + "/locked");
  File("locked/inside");
  // Mode 0 denies listing unless the process has privileges that ignore permission bits, so the
  // listing runs unprivileged and its count comes back as a string.
  chmod((Root + "/locked").c_str(), 0);
  EXPECT_EQ(test::RunUnprivileged([&]() -> std::string {
              return std::to_string(ListDirectory(Root + "/locked", "*.*").size());
            }),
            "0");
}

TEST_F(DirectoryListingTest, LookupEntry) {
  fs::create_directory(Root + "/sub");
  File("sub/f", "abc");
  auto f = LookupEntry(Root + "/sub/f");
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->Name, "f");
  EXPECT_EQ(f->Size, 3);
  auto sub = LookupEntry(Root + "/sub");
  ASSERT_TRUE(sub.has_value());
  EXPECT_TRUE(sub->IsDirectory);
  // A trailing separator or the root names no entry.
  EXPECT_FALSE(LookupEntry(Root + "/sub/").has_value());
  EXPECT_FALSE(LookupEntry("/").has_value());
  EXPECT_FALSE(LookupEntry(Root + "/none").has_value());
  // PathExists, unlike LookupEntry, accepts a trailing separator, and the empty path never exists.
  EXPECT_TRUE(PathExists(Root + "/sub/"));
  EXPECT_FALSE(PathExists(Root + "/none"));
  EXPECT_FALSE(PathExists(""));
}

TEST(DirectoryPaths, AbsolutePath) {
  std::string cwd = fs::current_path().string();
  struct Case {
    std::string in, out;
  };
  // /a/b need not exist, so . and .. are resolved as text. Repeated separators collapse, a
  // trailing separator survives, .. at the root stays at the root, a relative path gets the
  // current directory in front, and the empty string stays empty.
  const Case cases[] = {
      {"/a/b", "/a/b"}, {"/a//b/", "/a/b/"}, {"/a/./b/../c", "/a/c"}, {"/..", "/"},      {"/", "/"},
      {"", ""},         {"x", cwd + "/x"},   {"./x/", cwd + "/x/"},   {"/a/b/..", "/a"},
  };
  for (const Case& c : cases) EXPECT_EQ(AbsolutePath(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tarnick
