/*
 * Tests for the folder walk (WalkFolder) and the file list built on it (FilesBelow), run on small
 * trees made in a temporary folder. Walk::Of records every Folder and Entry event of one walk in
 * order, so each test can compare whole sequences. The sequences check breadth-first order, the
 * handlers' Go/NotBelow/Stop answers, name patterns, folders that are empty, missing or
 * unreadable, and links to folders that must be reported but walked at most once. The fixture's
 * TearDown gives every entry its rights back so the temporary folder can be removed.
 */
#include "platform/SourceSearch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QTemporaryDir>

#include "support/RunUnprivileged.h"

namespace fs = std::filesystem;

namespace tarnick {
namespace {

class SourceSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Every path in the tests is built from Root through P, so expected paths carry the same
    // prefix the walk reports.
    Root = dir.path().toStdString();
    // The unprivileged check must reach inside.
    chmod(Root.c_str(), 0755);
  }
  void TearDown() override {
    // Everything back to its rights, so that it can be removed.
    std::error_code ec;
    // The error_code form keeps a missing Root from throwing. chmod runs on each folder before
    // ++it opens it, so a folder set to mode 0 gets its rights back just before the iterator would
    // enter it.
    for (auto it = fs::recursive_directory_iterator(
             Root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); ++it)
      if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
  }

  std::string P(const std::string& rel) const { return Root + "/" + rel; }
  void Dir(const std::string& rel) { fs::create_directories(P(rel)); }
  // The single byte written is never read; only the file's existence and name matter.
  void File(const std::string& rel) { std::ofstream(P(rel), std::ios::binary) << "x"; }
  // Top, First (with Inner), Second, each holding one file.
  void MakeTopTree() {
    Dir("Top/First/Inner");
    Dir("Top/Second");
    File("Top/a.txt");
    File("Top/First/f.txt");
    File("Top/First/Inner/i.txt");
    File("Top/Second/s.txt");
  }

  QTemporaryDir dir;
  std::string Root;
};

// Every event of one walk.
struct Walk {
  std::vector<std::string> Folders;
  std::vector<std::string> Entries;
  std::vector<DirectoryEntry> Data;
  bool Ran = false;

  // Both handlers answer Go, so nothing is cut short. Ran holds WalkFolder's result, which the
  // tests show is false when a handler stopped the walk and true otherwise, even for a missing
  // folder.
  static Walk Of(const std::string& folder, WalkOptions options = {}) {
    Walk w;
    WalkEvents events;
    events.Folder = [&w](const std::string& path, const DirectoryEntry*) {
      w.Folders.push_back(path);
      return WalkStep::Go;
    };
    events.Entry = [&w](const std::string& path, const DirectoryEntry& entry) {
      w.Entries.push_back(path);
      w.Data.push_back(entry);
      return WalkStep::Go;
    };
    w.Ran = WalkFolder(folder, options, events);
    return w;
  }
  // Entries and Data are pushed together in the Entry handler, so index i of one describes index i
  // of the other.
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < Entries.size(); ++i)
      if (!Data[i].IsDirectory) files.push_back(Entries[i]);
    return files;
  }
  bool Has(const std::string& path) const {
    return std::find(Entries.begin(), Entries.end(), path) != Entries.end();
  }
};

TEST_F(SourceSearchTest, BreadthFirstFolderByFolder) {
  MakeTopTree();
  const std::string t = P("Top");
  const Walk w = Walk::Of(t);
  EXPECT_TRUE(w.Ran);
  // Breadth first: the start folder, then its subfolders in name order, and only then Inner, one
  // level further down.
  EXPECT_EQ(w.Folders,
            (std::vector<std::string>{t, t + "/First", t + "/Second", t + "/First/Inner"}));
  // Within a folder, names come in byte order, so capitals such as First and Second come before
  // a.txt.
  EXPECT_EQ(w.Entries, (std::vector<std::string>{t + "/First", t + "/Second", t + "/a.txt",  // Top
                                                 t + "/First/Inner", t + "/First/f.txt",  // First
                                                 t + "/Second/s.txt",                     // Second
                                                 t + "/First/Inner/i.txt"}));             // Inner
  // The console's list: the files alone, in the same order.
  const std::vector<std::string> files{t + "/a.txt", t + "/First/f.txt", t + "/Second/s.txt",
                                       t + "/First/Inner/i.txt"};
  EXPECT_EQ(w.Files(), files);
  EXPECT_EQ(FilesBelow(t), files);
  // A trailing slash on the start folder gives the same paths, without a doubled slash.
  EXPECT_EQ(FilesBelow(t + "/"), files);
}

TEST_F(SourceSearchTest, HandlersStopTheWalkOrKeepItOutOfAFolder) {
  MakeTopTree();
  const std::string t = P("Top");
  std::vector<std::string> entries, folders;
  WalkEvents events;
  events.Folder = [&](const std::string& path, const DirectoryEntry* entry) {
    folders.push_back(path);
    // Only the start folder arrives without an entry; it is reported exactly as passed, slash
    // included, while every subfolder's path is joined without one.
    EXPECT_EQ(entry == nullptr, folders.size() == 1 && path.back() == '/') << path;
    // NotBelow still lets First's own entries be listed, but keeps the walk out of its subfolders.
    return path == t + "/First" ? WalkStep::NotBelow : WalkStep::Go;
  };
  events.Entry = [&](const std::string& path, const DirectoryEntry&) {
    entries.push_back(path);
    // Stop ends the walk at once and makes WalkFolder return false, so Inner is never reached.
    return path == t + "/Second/s.txt" ? WalkStep::Stop : WalkStep::Go;
  };
  EXPECT_FALSE(WalkFolder(t + "/", {}, events));
  // First's own entries are listed, Inner is never walked.
  EXPECT_EQ(folders, (std::vector<std::string>{t + "/", t + "/First", t + "/Second"}));
  EXPECT_EQ(entries,
            (std::vector<std::string>{t + "/First", t + "/Second", t + "/a.txt", t + "/First/Inner",
                                      t + "/First/f.txt", t + "/Second/s.txt"}));
}

TEST_F(SourceSearchTest, OneFolderWithAPatternAndNoneAtAll) {
  MakeTopTree();
  File("Top/B.TXT");
  File("Top/c.avi");
  WalkOptions one;
  one.Recursive = false;
  one.Pattern = "*.txt";
  const Walk w = Walk::Of(P("Top"), one);
  // The pattern matches regardless of case (B.TXT is kept) and excludes c.avi and the folders;
  // byte order puts B.TXT before a.txt.
  EXPECT_EQ(w.Entries, (std::vector<std::string>{P("Top/B.TXT"), P("Top/a.txt")}));
  EXPECT_EQ(w.Folders, std::vector<std::string>{P("Top")});
  // A recursive walk with a pattern still goes through every folder.
  WalkOptions all = one;
  all.Recursive = true;
  // With a pattern, folders are not listed as entries but are still descended into.
  EXPECT_EQ(Walk::Of(P("Top"), all).Entries,
            (std::vector<std::string>{P("Top/B.TXT"), P("Top/a.txt"), P("Top/First/f.txt"),
                                      P("Top/Second/s.txt"), P("Top/First/Inner/i.txt")}));
  Dir("Empty");
  // An empty folder, a path that does not exist and an empty path all count as a finished walk
  // with nothing found.
  for (const std::string& folder : {P("Empty"), P("nowhere"), std::string()}) {
    const Walk none = Walk::Of(folder);
    EXPECT_TRUE(none.Ran) << folder;
    EXPECT_TRUE(none.Entries.empty()) << folder;
    EXPECT_TRUE(FilesBelow(folder).empty()) << folder;
  }
}

TEST_F(SourceSearchTest, UnreadableFolderGivesNothingAndTheRestGoesOn) {
  MakeTopTree();
  File("Top/First/secret.txt");
  // Mode 0 on First must hide both its files and Inner's while the walk goes on elsewhere.
  // RunUnprivileged is needed because root ignores such rights.
  chmod(P("Top/First").c_str(), 0);
  std::string result = test::RunUnprivileged([&]() -> std::string {
    std::string out;
    // Root is stripped so the result compares against fixed names.
    for (const auto& n : FilesBelow(P("Top"))) out += n.substr(Root.size()) + ";";
    return out;
  });
  EXPECT_EQ(result, "/Top/a.txt;/Top/Second/s.txt;");
}

TEST_F(SourceSearchTest, LinksToFoldersAreWalkedOnceAndNeverLoop) {
  struct Case {
    const char* name;
    const char* target;  // of Top/First/L
    bool walked;         // L's files are found below L
    bool folder;         // L is reported as a folder
  } cases[] = {
      {"folder beside the searched one", "../../Outside", true, true},
      {"sibling folder inside", "../Second", false, true},  // walked as Second already
      {"the folder itself", ".", false, true},
      {"the parent", "..", false, true},
      {"dangling", "gone", false, false},
      {"file", "../a.txt", false, false},
      // The kernel's file systems hold no videos and hundreds of thousands
      // of entries: reported, never walked.
      {"/proc", "/proc", false, true},
      {"/sys", "/sys", false, true},
      {"/dev", "/dev", false, true},
      {"a folder in /proc", "/proc/self", false, true},
  };
  MakeTopTree();
  Dir("Outside");
  File("Outside/o.txt");
  const std::string t = P("Top");
  const std::string link = P("Top/First/L");
  // Only a link to the folder beside Top is walked; links leading back into the tree or to the
  // kernel's file systems are listed but not entered, and dangling or file links are listed as
  // non-folders.
  for (const Case& c : cases) {
    fs::remove(link);
    ASSERT_EQ(symlink(c.target, link.c_str()), 0) << c.name;
    // Both detail levels must report the link the same way.
    for (EntryDetail detail : {EntryDetail::KindOnly, EntryDetail::Full}) {
      WalkOptions options;
      options.Detail = detail;
      const Walk w = Walk::Of(t, options);
      std::vector<std::string> folders{t, t + "/First", t + "/Second", t + "/First/Inner"};
      if (c.walked) folders.push_back(link);
      EXPECT_EQ(w.Folders, folders) << c.name;
      auto it = std::find(w.Entries.begin(), w.Entries.end(), link);
      ASSERT_NE(it, w.Entries.end()) << c.name;
      EXPECT_EQ(w.Data[it - w.Entries.begin()].IsDirectory, c.folder) << c.name;
      EXPECT_EQ(w.Has(link + "/o.txt"), c.walked) << c.name;
      // Eight entries: First, Second, a.txt, Inner, f.txt, L, s.txt, i.txt; o.txt makes nine when
      // L is walked.
      EXPECT_EQ(w.Entries.size(), c.walked ? 9u : 8u) << c.name;
    }
    std::vector<std::string> files = FilesBelow(t);
    // FilesBelow lists L itself only when it is not reported as a folder.
    EXPECT_EQ(std::count(files.begin(), files.end(), link), c.folder ? 0 : 1) << c.name;
    // Four tree files, plus one for o.txt below a walked L or for L listed as a file.
    EXPECT_EQ(files.size(), 4u + (c.walked || !c.folder)) << c.name;
  }
}

TEST_F(SourceSearchTest, LinkBackUpFromALinkedFolderEndsTheWalk) {
  MakeTopTree();
  Dir("Outside");
  File("Outside/o.txt");
  // Top/out leads to Outside, and Outside/back leads back to Top. out is walked once; back leads
  // to a folder already walked, so no folder below out is reported.
  ASSERT_EQ(symlink("../Outside", P("Top/out").c_str()), 0);
  ASSERT_EQ(symlink("../Top", P("Outside/back").c_str()), 0);
  const std::string t = P("Top");
  EXPECT_EQ(Walk::Of(t).Folders, (std::vector<std::string>{t, t + "/First", t + "/Second",
                                                           t + "/out", t + "/First/Inner"}));
}

}  // namespace
}  // namespace tarnick
