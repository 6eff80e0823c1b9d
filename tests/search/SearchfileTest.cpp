/*
 * Tests TSearchFile and TSearchDir against real folders built under a fresh temporary root for
 * each test. TSearchFile hands each entry to its OnFind handler through the virtual DoFind,
 * walking breadth first: all of a folder's entries, then each subfolder's in turn. Clearing the
 * handler's bool stops the walk and makes Search return false, and so does having no handler at
 * all. Busy is true only while a search runs, and a Search started from inside a handler is
 * refused. TSearchDir reports folders only, and its handler has an extra flag that keeps the walk
 * out of a folder's subfolders.
 */
#include "app/Searchfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tarnick {
namespace {

class SearchTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarnick-search-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates a folder with a unique name, so parallel
    // runs never share a tree; a null result ends the test before Root is used.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    Root = tmpl;
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }

  std::string P(const std::string& rel) const { return Root + "/" + rel; }
  void Dir(const std::string& rel) { fs::create_directories(P(rel)); }
  // The default content gives each file one byte, which the tests on Size rely on.
  void File(const std::string& rel, const std::string& content = "x") {
    std::ofstream(P(rel), std::ios::binary) << content;
  }
  // Top, First (with Inner), Second, each holding one file.
  void MakeTopTree() {
    Dir("Top/First/Inner");
    Dir("Top/Second");
    File("Top/a.txt");
    File("Top/First/f.txt");
    File("Top/First/Inner/i.txt");
    File("Top/Second/s.txt");
  }

  std::string Root;
};

// Records every entry a search reports.
struct Recorder {
  // Found and FoundData are parallel: index i of each comes from the same report.
  std::vector<std::string> Found;
  std::vector<TSearchFileData> FoundData;

  void Attach(TSearchFile& s) {
    // The continue flag is left as it is, so a recorded search runs to the end.
    s.SetOnFind([this](TSearchFile*, const std::string& name, const TSearchFileData& d, bool&) {
      Found.push_back(name);
      FoundData.push_back(d);
    });
  }
};

// Counts the reports that reach DoFind, set handler or not.
class CountingSearch : public TSearchFile {
 public:
  int Calls = 0;

 protected:
  void DoFind(const std::string& Name, const TSearchFileData& Data, bool& Continue) override {
    // The count is taken before handing on, so it counts every report that reaches DoFind,
    // whatever the base class then does with it.
    ++Calls;
    TSearchFile::DoFind(Name, Data, Continue);
  }
};

TEST_F(SearchTest, WalksBreadthFirstAndReportsFolderByFolder) {
  MakeTopTree();
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("Top"));
  s.SetSearchName("*.*");
  Recorder r;
  r.Attach(s);
  EXPECT_TRUE(s.Search());
  // Order traced: Top's entries sorted by bytes (First, Second, a.txt), then First's (Inner,
  // f.txt), then Second's, then Inner's one file.
  const std::string t = P("Top");
  // Files and folders alike: the window lists a subfolder as an entry.
  EXPECT_EQ(r.Found, (std::vector<std::string>{t + "/First", t + "/Second", t + "/a.txt",  // Top
                                               t + "/First/Inner", t + "/First/f.txt",     // First
                                               t + "/Second/s.txt",                        // Second
                                               t + "/First/Inner/i.txt"}));                // Inner
  // Index 0 is First, a folder, and index 2 is a.txt; LongName holds the bare name, while Found
  // holds the full path.
  EXPECT_TRUE(r.FoundData[0].IsDirectory);
  EXPECT_FALSE(r.FoundData[2].IsDirectory);
  EXPECT_EQ(r.FoundData[2].LongName, "a.txt");
}

TEST_F(SearchTest, StopOnTheThirdEntry) {
  MakeTopTree();
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("Top"));
  int calls = 0;
  s.SetOnFind([&](TSearchFile* sender, const std::string&, const TSearchFileData&, bool& go) {
    EXPECT_EQ(sender, &s);
    // The third report clears the flag, so Search returns false and reports nothing more.
    if (++calls == 3) go = false;
  });
  EXPECT_FALSE(s.Search());
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(s.Busy());
}

TEST_F(SearchTest, WithoutOnFindNothingRuns) {
  MakeTopTree();
  CountingSearch s;
  s.SetRecursive(true);
  s.SetDirectory(P("Top"));
  // With no handler, Search returns false before any entry reaches DoFind.
  EXPECT_FALSE(s.Search());
  EXPECT_EQ(s.Calls, 0);
  s.SetOnFind([](TSearchFile*, const std::string&, const TSearchFileData&, bool&) {});
  EXPECT_TRUE(s.Search());
  // Seven reports: three folders (First, Second, Inner) and four files.
  EXPECT_EQ(s.Calls, 7);
}

TEST_F(SearchTest, EmptyFolderReportsNothing) {
  Dir("Empty");
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("Empty"));
  Recorder r;
  r.Attach(s);
  // An empty folder is still a successful search; success does not depend on finding anything.
  EXPECT_TRUE(s.Search());
  EXPECT_TRUE(r.Found.empty());
}

TEST_F(SearchTest, TrailingSeparatorGivesTheSamePaths) {
  MakeTopTree();
  Recorder plain, trailing;
  for (auto [dir, rec] : {std::pair{P("Top"), &plain}, std::pair{P("Top") + "/", &trailing}}) {
    TSearchFile s;
    s.SetRecursive(true);
    s.SetDirectory(dir);
    rec->Attach(s);
    EXPECT_TRUE(s.Search());
  }
  EXPECT_EQ(plain.Found.size(), 7u);
  EXPECT_EQ(plain.Found, trailing.Found);
  // Joining "Top/" with an entry name must not double the separator.
  for (const auto& name : trailing.Found) EXPECT_EQ(name.find("//"), std::string::npos) << name;

  // The walker reports the start folder as given, with the data of no entry.
  std::vector<std::string> folders[2];
  std::vector<TSearchFileData> data;
  for (int i : {0, 1}) {
    TSearchDir walker;
    walker.SetBaseDir(i == 0 ? P("Top") : P("Top") + "/");
    walker.SetOnFind(
        [&](TSearchDir*, const std::string& name, const TSearchFileData& d, bool&, bool&) {
          folders[i].push_back(name);
          if (i == 1) data.push_back(d);
        });
    EXPECT_TRUE(walker.Search());
  }
  const std::string t = P("Top");
  EXPECT_EQ(folders[0],
            (std::vector<std::string>{t, t + "/First", t + "/Second", t + "/First/Inner"}));
  ASSERT_EQ(folders[1].size(), folders[0].size());
  // The walker's first report is the start folder exactly as given, trailing slash included, and
  // from then on the paths match the plain run.
  EXPECT_EQ(folders[1][0], t + "/");
  EXPECT_EQ(data[0].LongName, "");
  // The start folder's data is empty: no LongName, and not even IsDirectory set.
  EXPECT_FALSE(data[0].IsDirectory);
  EXPECT_EQ(data[1].LongName, "First");
  EXPECT_TRUE(data[1].IsDirectory);
  EXPECT_TRUE(std::equal(folders[0].begin() + 1, folders[0].end(), folders[1].begin() + 1));
}

TEST_F(SearchTest, HiddenEntriesAreReported) {
  Dir("Top/.cache");
  File("Top/.hidden");
  File("Top/.cache/inside");
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("Top"));
  Recorder r;
  r.Attach(s);
  EXPECT_TRUE(s.Search());
  // A leading dot makes an entry hidden, but a plain file inside a hidden folder is not hidden
  // itself.
  EXPECT_EQ(r.Found,
            (std::vector<std::string>{P("Top/.cache"), P("Top/.hidden"), P("Top/.cache/inside")}));
  EXPECT_TRUE(r.FoundData[0].IsHidden);
  EXPECT_TRUE(r.FoundData[1].IsHidden);
  EXPECT_FALSE(r.FoundData[2].IsHidden);
}

TEST_F(SearchTest, MissingStartFolder) {
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("nowhere"));
  Recorder r;
  r.Attach(s);
  // The two classes differ here: TSearchFile calls a missing folder a successful empty search,
  // while TSearchDir returns false.
  EXPECT_TRUE(s.Search());
  EXPECT_TRUE(r.Found.empty());

  TSearchDir walker;
  int calls = 0;
  walker.SetOnFind(
      [&](TSearchDir*, const std::string&, const TSearchFileData&, bool&, bool&) { ++calls; });
  walker.SetBaseDir(P("nowhere"));
  EXPECT_FALSE(walker.Search());
  EXPECT_EQ(calls, 0);
}

TEST_F(SearchTest, WalkerStopsOrStaysOutOfAFolderWhenAHandlerSaysSo) {
  MakeTopTree();
  const std::string t = P("Top");
  struct Case {
    // Traced: stopping at the second report leaves Top and First and returns false; ignoring First
    // keeps Inner out; ignoring Top itself keeps every subfolder out.
    std::string ignored;  // kept from its subfolders
    std::size_t stopAt;   // reports before the walk is stopped; 0: never
    bool ran;
    std::vector<std::string> seen;
  } cases[] = {
      {"", 2, false, {t, t + "/First"}},
      {t + "/First", 0, true, {t, t + "/First", t + "/Second"}},
      {t, 0, true, {t}},
  };
  for (const Case& c : cases) {
    TSearchDir walker;
    std::vector<std::string> seen;
    walker.SetBaseDir(t);
    walker.SetOnFind([&](TSearchDir* sender, const std::string& name, const TSearchFileData&,
                         bool& ignore, bool& go) {
      EXPECT_EQ(sender, &walker);
      EXPECT_TRUE(sender->Busy());
      seen.push_back(name);
      if (name == c.ignored) ignore = true;
      // The size is at least 1 after the push, so a stopAt of 0 never stops the walk.
      if (seen.size() == c.stopAt) go = false;
    });
    EXPECT_EQ(walker.Search(), c.ran) << c.ignored;
    EXPECT_EQ(seen, c.seen) << c.ignored;
    EXPECT_FALSE(walker.Busy());
  }
}

TEST_F(SearchTest, SearchInsideItsOwnEventIsRefused) {
  MakeTopTree();
  TSearchFile s;
  s.SetDirectory(P("Top"));
  int calls = 0;
  bool inner = true;
  s.SetOnFind([&](TSearchFile* sender, const std::string&, const TSearchFileData&, bool&) {
    ++calls;
    EXPECT_TRUE(sender->Busy());
    // Not recursive, so Top yields three entries; each nested Search returns false, and the outer
    // search still finishes with true.
    inner = sender->Search();
  });
  EXPECT_TRUE(s.Search());
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(inner);
}

TEST_F(SearchTest, HandlerErrorPassesOutAndLeavesTheObjectUsable) {
  MakeTopTree();
  TSearchFile s;
  s.SetRecursive(true);
  s.SetDirectory(P("Top"));
  bool fail = true;
  int calls = 0;
  s.SetOnFind([&](TSearchFile*, const std::string&, const TSearchFileData&, bool&) {
    ++calls;
    if (fail) throw std::runtime_error("boom");
  });
  // The handler's exception leaves Search without being caught, but Busy is cleared anyway, and
  // the next run reports all seven entries.
  EXPECT_THROW(s.Search(), std::runtime_error);
  EXPECT_FALSE(s.Busy());
  fail = false;
  calls = 0;
  EXPECT_TRUE(s.Search());
  EXPECT_EQ(calls, 7);
}

TEST_F(SearchTest, NotRecursiveListsOneFolderWithThePattern) {
  MakeTopTree();
  File("Top/B.TXT");
  File("Top/c.avi");
  TSearchFile s;
  s.SetDirectory(P("Top"));
  s.SetSearchName("*.txt");
  Recorder r;
  r.Attach(s);
  EXPECT_TRUE(s.Search());
  // The pattern ignores case, so B.TXT matches; it is not recursive, so nothing under First or
  // Second appears, and folders that miss the pattern are left out.
  EXPECT_EQ(r.Found, (std::vector<std::string>{P("Top/B.TXT"), P("Top/a.txt")}));

  // A relative folder is taken against the current one.
  fs::path old = fs::current_path();
  fs::current_path(Root);
  s.SetDirectory("Top/Second");
  // An empty search name still lists Second's one file.
  s.SetSearchName("");
  r.Found.clear();
  EXPECT_TRUE(s.Search());
  // The old folder is restored before comparing, since Root is removed in TearDown and later tests
  // must not run inside it.
  fs::current_path(old);
  EXPECT_EQ(r.Found, std::vector<std::string>{P("Top/Second/s.txt")});
}

TEST_F(SearchTest, EntryData) {
  Dir("Top/sub");
  File("Top/five.bin", "12345");
  File("Top/plain.bin");
  // Clearing the write bits is what IsReadOnly reports; the entries come as five.bin, plain.bin,
  // sub.
  chmod(P("Top/five.bin").c_str(), 0444);
  TSearchFile s;
  s.SetDirectory(P("Top"));
  Recorder r;
  r.Attach(s);
  ASSERT_TRUE(s.Search());
  ASSERT_EQ(r.FoundData.size(), 3u);
  const TSearchFileData& five = r.FoundData[0];
  EXPECT_EQ(five.LongName, "five.bin");
  EXPECT_EQ(five.Size, 5);
  EXPECT_TRUE(five.IsReadOnly);
  // IsArchive is set for a regular file but not for a folder, whose Size is 0.
  EXPECT_TRUE(five.IsArchive);
  EXPECT_FALSE(five.IsDirectory);
  EXPECT_FALSE(five.IsHidden);
  EXPECT_FALSE(r.FoundData[1].IsReadOnly);
  const TSearchFileData& sub = r.FoundData[2];
  EXPECT_TRUE(sub.IsDirectory);
  EXPECT_FALSE(sub.IsArchive);
  EXPECT_EQ(sub.Size, 0);
}

// Without details the same entries come in the same order, and each is a
// folder, a file or hidden just as with them; links are looked up, so one
// to a folder is a folder.
TEST_F(SearchTest, WithoutDetailsTheKindsStillComeRight) {
  MakeTopTree();
  File("Top/.hidden");
  // The name's bytes are not valid UTF-8 and must come through without changes.
  File("Top/caf\xe9.avi");  // not UTF-8
  // A pipe is neither a regular file nor a folder, and both modes must classify it alike.
  ASSERT_EQ(mkfifo(P("Top/pipe").c_str(), 0644), 0);
  // Three links: one to a folder, one to a file, one to nothing.
  ASSERT_EQ(symlink("Second", P("Top/to-folder").c_str()), 0);
  ASSERT_EQ(symlink("a.txt", P("Top/to-file").c_str()), 0);
  ASSERT_EQ(symlink("gone", P("Top/dangling").c_str()), 0);
  Recorder full, kinds;
  for (Recorder* r : {&full, &kinds}) {
    TSearchFile s;
    s.SetRecursive(true);
    s.SetDirectory(P("Top"));
    s.SetDetails(r == &full);
    r->Attach(s);
    ASSERT_TRUE(s.Search());
  }
  EXPECT_EQ(kinds.Found, full.Found);
  ASSERT_EQ(kinds.FoundData.size(), full.FoundData.size());
  int folders = 0;
  for (std::size_t i = 0; i < full.FoundData.size(); ++i) {
    const TSearchFileData& k = kinds.FoundData[i];
    const TSearchFileData& f = full.FoundData[i];
    EXPECT_EQ(k.LongName, f.LongName);
    EXPECT_EQ(k.IsDirectory, f.IsDirectory) << full.Found[i];
    EXPECT_EQ(k.IsArchive, f.IsArchive) << full.Found[i];
    EXPECT_EQ(k.IsHidden, f.IsHidden) << full.Found[i];
    folders += k.IsDirectory;
    // A file's own look-up is what was saved.
    if (f.IsArchive && full.Found[i].find("to-") == std::string::npos) {
      // With details, every file here holds at least one byte; without them, Size stays 0, since
      // only the kinds are filled.
      EXPECT_GT(f.Size, 0) << full.Found[i];
      EXPECT_EQ(k.Size, 0) << full.Found[i];
    }
  }
  EXPECT_EQ(folders, 4);  // First, Second, Inner and the link to Second
  const auto link = std::find(kinds.Found.begin(), kinds.Found.end(), P("Top/to-folder"));
  ASSERT_NE(link, kinds.Found.end());
  EXPECT_TRUE(kinds.FoundData[link - kinds.Found.begin()].IsDirectory);
}

}  // namespace
}  // namespace tarnick
