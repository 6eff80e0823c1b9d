/*
 * Tests for FileOps and the free identity and MP4 helpers, each run in a fresh QTemporaryDir that
 * the fixture owns and that is deleted with it. The fixture helpers P and Make turn a name into a
 * path inside that folder and create a file of a given size with raw POSIX calls, so sizes and
 * kinds are set without going through the code under test. Most tests are tables of cases written
 * to one path in turn, with the case name streamed into any failure message. The identity tests
 * move the process's current folder into the temporary folder so that relative spellings resolve
 * there, and set it back at the end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "engine/Exception.h"
#include "platform/FileIdentity.h"
#include "platform/FileOps.h"

namespace tarnick {
namespace {

class FileOpsTest : public ::testing::Test {
 protected:
  // Joins name onto the temporary folder without creating anything; "x/y y/z" yields a nested path
  // whose middle part holds a space.
  std::string P(const std::string& name) const {
    return dir.filePath(QString::fromStdString(name)).toStdString();
  }
  // Creates or truncates the file and fills it with `bytes` copies of 'x'; the write count is
  // checked with EXPECT, so a short write is reported without stopping the test.
  std::string Make(const std::string& name, std::size_t bytes) {
    std::string p = P(name);
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string data(bytes, 'x');
    EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(bytes));
    ::close(fd);
    return p;
  }
  // Declared before ops, so ops is destroyed first; dir then removes its folder and everything
  // made in it.
  QTemporaryDir dir;
  FileOps ops;
};

TEST_F(FileOpsTest, ExistsAndDelete) {
  std::string f = Make("a.mp4", 3);
  EXPECT_TRUE(ops.Exists(f));
  EXPECT_FALSE(ops.Exists(dir.path().toStdString()));  // a folder is no file
  // The empty path answers false rather than throwing.
  EXPECT_FALSE(ops.Exists(""));
  ops.Delete(f);
  EXPECT_FALSE(ops.Exists(f));
  ops.Delete(f);  // deleting what is gone is harmless
}

TEST_F(FileOpsTest, MakeFoldersMakesEveryParent) {
  std::string deep = P("x/y y/z");
  EXPECT_TRUE(ops.MakeFolders(deep));
  EXPECT_TRUE(QFileInfo(QString::fromStdString(deep)).isDir());
  EXPECT_TRUE(ops.MakeFolders(deep));  // already there
  // An empty path throws, unlike Exists and FileSize, which answer false or -1 for it.
  EXPECT_THROW(ops.MakeFolders(""), Exception);
  std::string file = Make("plain", 1);
  // A plain file standing where a parent folder should be makes MakeFolders answer false instead
  // of throwing.
  EXPECT_FALSE(ops.MakeFolders(file + "/sub"));
}

TEST_F(FileOpsTest, SizesIncludingAFileStillBeingWritten) {
  EXPECT_EQ(ops.FileSize(Make("zero", 0)), 0);
  EXPECT_EQ(ops.FileSize(Make("n", 1999)), 1999);
  // -1 marks anything that is not a regular file: a missing name, the empty path and a folder
  // alike.
  EXPECT_EQ(ops.FileSize(P("missing")), -1);
  EXPECT_EQ(ops.FileSize(""), -1);
  EXPECT_EQ(ops.FileSize(dir.path().toStdString()), -1);

  std::string growing = P("growing.mp4");
  int fd = ::open(growing.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // fd is still open for writing; the size reflects the bytes as soon as write returns, first 0
  // and then 5.
  EXPECT_EQ(ops.FileSize(growing), 0);
  ASSERT_EQ(::write(fd, "12345", 5), 5);
  EXPECT_EQ(ops.FileSize(growing), 5);
  ::close(fd);
}

TEST_F(FileOpsTest, SizesPastFourGigabytes) {
  std::string big = P("big.mp4");
  int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::int64_t size = 5'000'000'123;  // sparse: no disk space used
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  // 5'000'000'123 is above 2^32 = 4'294'967'296, so a 32-bit size would wrap; matching here shows
  // the full 64-bit size is carried.
  EXPECT_EQ(ops.FileSize(big), size);
}

// Every spelling of one file names it; what does not exist yet is named by
// its normalised absolute path.
TEST_F(FileOpsTest, IdentityDecidesTheSameFile) {
  // b is a second file of the same size, made only to be told apart from a.
  std::string a = Make("a.mp4", 1);
  Make("b.mp4", 1);
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  // A symbolic link and a hard link (another name for the same inode) give two more spellings of
  // a.
  ASSERT_EQ(::symlink(a.c_str(), P("link.mp4").c_str()), 0);
  ASSERT_EQ(::link(a.c_str(), P("hard.mp4").c_str()), 0);
  // folderlink points at the temporary folder itself, so folderlink/a.mp4 reaches a through a
  // linked parent.
  ASSERT_EQ(::symlink(dir.path().toStdString().c_str(), P("folderlink").c_str()), 0);
  const std::string root = dir.path().toStdString();
  struct Case {
    std::string path;
    bool same;
  };
  const std::vector<Case> cases{
      {P("sub/../a.mp4"), true}, {root + "//a.mp4", true},  {root + "/./a.mp4", true},
      {P("link.mp4"), true},     {P("hard.mp4"), true},     {P("folderlink/a.mp4"), true},
      {P("b.mp4"), false},       {P("missing.mp4"), false},
  };
  // id is the reference every case is compared with through SameFileAs.
  const FileIdentity id = ops.Identify(a);
  EXPECT_EQ(id.Kind, FileKind::Regular);
  for (const Case& c : cases) EXPECT_EQ(ops.Identify(c.path).SameFileAs(id), c.same) << c.path;

  // Relative spellings, against the current folder.
  const QString old = QDir::currentPath();
  // From sub, ".." leads back to the temporary folder, so the relative spellings below resolve
  // there.
  ASSERT_TRUE(QDir::setCurrent(dir.filePath("sub")));
  EXPECT_TRUE(ops.Identify("../a.mp4").SameFileAs(id));
  EXPECT_TRUE(ops.Identify("./../sub/../a.mp4").SameFileAs(id));
  // new.mp4 does not exist, so both sides are named by their normalised absolute paths, and these
  // match.
  EXPECT_TRUE(ops.Identify("../new.mp4").SameFileAs(ops.Identify(P("new.mp4"))));
  // x does not exist either; "x/../../new.mp4" taken from sub normalises to root/new.mp4, the same
  // as root + "//new.mp4".
  EXPECT_TRUE(ops.Identify("x/../../new.mp4").SameFileAs(ops.Identify(root + "//new.mp4")));
  QDir::setCurrent(old);

  // Names not made yet: the folder's link resolves, the name stays its own.
  EXPECT_TRUE(ops.Identify(P("folderlink/new.mp4")).SameFileAs(ops.Identify(P("new.mp4"))));
  // Names of files not yet made keep their letter case, so new.mp4 and New.mp4 differ.
  EXPECT_FALSE(ops.Identify(P("new.mp4")).SameFileAs(ops.Identify(P("New.mp4"))));
  EXPECT_EQ(ops.Identify(P("new.mp4")).Kind, FileKind::Missing);
  EXPECT_EQ(ops.Identify(root).Kind, FileKind::Folder);
}

// Look-ups made at one moment (a plan's) name every file as one look-up
// alone does, and tell where nothing at all stands: a name its folder's
// listing lacks, not a link that leads nowhere.
TEST_F(FileOpsTest, IdentityAtOneMomentNamesAsEachLookUpAlone) {
  const std::string a = Make("a.mp4", 1);
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  // dangling.mp4 points at a name that is never created.
  ASSERT_EQ(::symlink(P("gone").c_str(), P("dangling.mp4").c_str()), 0);
  ASSERT_EQ(::symlink(dir.path().toStdString().c_str(), P("folderlink").c_str()), 0);
  const std::string root = dir.path().toStdString();
  struct Case {
    std::string path;
    FileKind kind;
    bool noEntry;
  };
  const QString old = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.filePath("sub")));
  const std::vector<Case> cases{
      {a, FileKind::Regular, false},
      {"../a.mp4", FileKind::Regular, false},
      {P("sub/../a.mp4"), FileKind::Regular, false},
      {P("folderlink/a.mp4"), FileKind::Regular, false},
      {root, FileKind::Folder, false},
      {P("new.mp4"), FileKind::Missing, true},
      {"../new.mp4", FileKind::Missing, false},       // ".." is taken after links: looked up
      {"x/../../new.mp4", FileKind::Missing, false},  // spelled past a folder not there
      {P("folderlink/new.mp4"), FileKind::Missing, true},
      {P("dangling.mp4"), FileKind::Missing, false},
      {P("no folder/new.mp4"), FileKind::Missing, true},
      {P("a.mp4/new.mp4"), FileKind::Missing, true},
  };
  // Folders are listed only where names match byte for byte.
  struct statfs fs {};
  ASSERT_EQ(::statfs(root.c_str(), &fs), 0);
  // listed is true only on the file systems named here; elsewhere a case's NoEntry is left
  // unchecked when it expects true, though its kind and keys still are.
  const bool listed = fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC ||
                      fs.f_type == XFS_SUPER_MAGIC || fs.f_type == BTRFS_SUPER_MAGIC ||
                      fs.f_type == OVERLAYFS_SUPER_MAGIC;
  // The same paths are passed through this one moment in both rounds.
  const std::unique_ptr<IFileIdentity> moment = ops.AtOneMoment();
  // Twice: the second time from what the moment has kept.
  for (int round = 0; round < 2; ++round)
    for (const Case& c : cases) {
      // once is the single look-up that each answer from the moment must agree with, in kind, Key
      // and NameKey.
      const FileIdentity once = IdentifyFile(c.path);
      const FileIdentity at = moment->Identify(c.path);
      EXPECT_EQ(at.Kind, c.kind) << c.path;
      EXPECT_EQ(at.Key(), once.Key()) << c.path;
      EXPECT_EQ(at.NameKey(), once.NameKey()) << c.path;
      // A case expecting NoEntry false is checked on every file system; one expecting true only
      // where folders are listed.
      if (listed || !c.noEntry) {
        EXPECT_EQ(at.NoEntry, c.noEntry) << c.path;
      }
      // A single look-up never reports NoEntry; only look-ups made through a moment can tell it.
      EXPECT_FALSE(once.NoEntry) << c.path;
    }
  QDir::setCurrent(old);
}

TEST(FileIdentity, NormalisedAbsolutePath) {
  // Lexical: "." and repeated slashes drop, ".." removes one part, and ".." at the root stays at
  // the root.
  EXPECT_EQ(NormalisedAbsolutePath("/a//b/./c/../d"), "/a/b/d");
  EXPECT_EQ(NormalisedAbsolutePath("/../x"), "/x");
  EXPECT_EQ(NormalisedAbsolutePath("/"), "/");
  // A relative path is taken against the current folder, so "a/b/.." equals the current folder
  // plus "/a".
  EXPECT_EQ(NormalisedAbsolutePath("a/b/.."),
            NormalisedAbsolutePath(QDir::currentPath().toStdString() + "/a"));
}

// A pipe is looked at, never opened: opening one blocks until a writer comes.
TEST_F(FileOpsTest, PipeIsNoRegularFileAndIsNeverOpened) {
  const std::string fifo = P("pipe.avi");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(ops.FileSize(fifo), -1);
  EXPECT_EQ(FileSizeOf(fifo), -1);
  EXPECT_FALSE(ops.Exists(fifo));
  EXPECT_FALSE(ops.IsCompleteMp4(fifo));
  // MayTakeName is handed the pipe's own fingerprint and still refuses the name.
  EXPECT_FALSE(ops.MayTakeName(fifo, ops.SourceFingerprint(fifo)));
  // A pipe is Other, kept apart from Missing and Folder.
  EXPECT_EQ(ops.Identify(fifo).Kind, FileKind::Other);
}

// A number as MP4 stores it, most significant byte first.
std::string BigEndian(std::uint64_t v, int bytes) {
  std::string s;
  // Emits the low `bytes` bytes of v, highest first; BigEndian(1000, 4) gives 00 00 03 E8.
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

// A box holding `payload`.
std::string BoxOf(const std::string& type, const std::string& payload) {
  // The size field counts itself and the 4-byte type as well, so a 2-byte payload gives a size of
  // 10.
  return BigEndian(payload.size() + 8, 4) + type + payload;
}

// The file `p` with exactly `bytes`.
bool WriteBytes(const std::string& p, const std::string& bytes) {
  QFile f(QString::fromStdString(p));
  // False if the open fails or fewer bytes are written than asked; the file is closed when f
  // leaves scope.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
         f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

// Like BoxOf but with a zero-filled payload of the given length; Box("ftyp", 16) is 24 bytes whose
// size field reads 00 00 00 18.
std::string Box(const std::string& type, std::size_t payload) {
  const std::uint32_t size = static_cast<std::uint32_t>(payload + 8);
  std::string b{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                static_cast<char>(size >> 8), static_cast<char>(size)};
  return b + type + std::string(payload, '\0');
}

TEST_F(FileOpsTest, CompleteMp4HasItsBoxesToTheEndAndAMoov) {
  const std::string whole = Box("ftyp", 16) + Box("mdat", 100) + Box("moov", 40);
  std::string large = Box("ftyp", 16);
  // A size field of 1 means a 64-bit size follows the type; 24 covers the 16-byte header and the 8
  // payload bytes "12345678".
  large += std::string{0, 0, 0, 1} + "mdat" + std::string{0, 0, 0, 0, 0, 0, 0, 24} + "12345678";
  large += Box("moov", 8);
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
  };
  // A size of 0 lets the last box run to the end of the file, so "xyz" is its payload.
  // Completeness needs a moov and box sizes that tile the file exactly: a cut, a trailing
  // remainder or a size below 8 all fail.
  const std::vector<Case> cases{
      {"whole, index last", whole, true},
      {"whole, index first", Box("ftyp", 16) + Box("moov", 40) + Box("mdat", 100), true},
      {"64-bit box size", large, true},
      {"last box to the end",
       Box("ftyp", 16) + Box("moov", 8) + std::string{0, 0, 0, 0} + "mdat" + "xyz", true},
      {"no index (full disk)", Box("ftyp", 16) + Box("mdat", 100), false},
      {"index cut short", whole.substr(0, whole.size() - 5), false},
      {"data cut short", (Box("ftyp", 16) + Box("mdat", 100)).substr(0, 60), false},
      {"stray bytes after the last box", whole + "abc", false},
      {"box smaller than its header", Box("ftyp", 16) + std::string{0, 0, 0, 4} + "moov", false},
      {"empty", "", false},
      {"not an MP4", std::string(4096, 'x'), false},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same path, with WriteBytes truncating whatever the previous case
    // left.
    const std::string p = P("c.mp4");
    ASSERT_TRUE(WriteBytes(p, c.bytes));
    EXPECT_EQ(ops.IsCompleteMp4(p), c.complete) << c.name;
  }
  // A missing file answers false rather than throwing.
  EXPECT_FALSE(ops.IsCompleteMp4(P("missing.mp4")));
}

// The movie header's duration, in either version, found inside "moov".
TEST_F(FileOpsTest, Mp4LengthFromTheMovieHeader) {
  const auto be = BigEndian;
  const auto box = BoxOf;
  // Version 0: flags, two 32-bit times, scale 1000, duration 12345.
  const std::string v0 = box("mvhd", std::string(4, '\0') + std::string(8, '\0') + be(1000, 4) +
                                         be(12345, 4) + std::string(80, '\0'));
  // Version 1: 64-bit times and duration; scale 90000, 2.5 s.
  const std::string v1 = box("mvhd", std::string{1, 0, 0, 0} + std::string(16, '\0') +
                                         be(90000, 4) + be(225000, 8) + std::string(80, '\0'));
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<double> seconds;
  };
  // Seconds are duration over scale: 12345 / 1000 = 12.345 and 225000 / 90000 = 2.5. The header
  // counts only inside moov, and is still found after another box there.
  const std::vector<Case> cases{
      {"version 0, after a track", Box("ftyp", 16) + box("moov", box("trak", "x") + v0), 12.345},
      {"version 1, index first", Box("ftyp", 16) + box("moov", v1) + Box("mdat", 50), 2.5},
      {"no header", Box("ftyp", 16) + Box("moov", 40), std::nullopt},
      {"header outside moov", Box("ftyp", 16) + v0, std::nullopt},
      {"header cut short", Box("ftyp", 16) + box("moov", box("mvhd", "ab")), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string p = P("d.mp4");
    ASSERT_TRUE(WriteBytes(p, c.bytes));
    // Compares optionals, so both must be empty or both hold equal values.
    EXPECT_EQ(ops.Mp4Seconds(p), c.seconds) << c.name;
  }
  EXPECT_FALSE(ops.Mp4Seconds(P("missing.mp4")).has_value());
}

// A video track is one whose handler says "vide", whichever track it is.
TEST_F(FileOpsTest, Mp4VideoTrackByItsHandler) {
  const auto box = BoxOf;
  // Builds a trak whose hdlr payload is 8 zero bytes, then the four-letter handler type, then 13
  // zero bytes; tkhd and mdhd are zero-filled.
  auto track = [&](const std::string& handler) {
    return box("trak", box("tkhd", std::string(84, '\0')) +
                           box("mdia", box("mdhd", std::string(24, '\0')) +
                                           box("hdlr", std::string(8, '\0') + handler +
                                                           std::string(13, '\0'))));
  };
  const std::string head = Box("ftyp", 16);
  struct Case {
    const char* name;
    std::string bytes;
    bool video;
  };
  // Video is found after a sound track. A sound-only movie, a track lacking hdlr, a 2-byte hdlr or
  // no moov at all each give false.
  const std::vector<Case> cases{
      {"sound then picture", head + box("moov", track("soun") + track("vide")) + Box("mdat", 9),
       true},
      {"sound alone", head + box("moov", box("mvhd", std::string(100, '\0')) + track("soun")),
       false},
      {"a track without its handler", head + box("moov", box("trak", box("mdia", ""))), false},
      {"handler cut short", head + box("moov", box("trak", box("mdia", box("hdlr", "ab")))), false},
      {"no index", head + Box("mdat", 40), false},
  };
  for (const Case& c : cases) {
    const std::string p = P("v.mp4");
    ASSERT_TRUE(WriteBytes(p, c.bytes));
    EXPECT_EQ(ops.Mp4HoldsVideo(p), c.video) << c.name;
  }
  EXPECT_FALSE(ops.Mp4HoldsVideo(P("missing.mp4")));
}

// FAT and exFAT (the Memory Stick) name without letter case and forbid
// some characters; a casefolded folder only ignores case; others neither.
TEST(NameRules, FromTheFileSystemAndTheFolder) {
  // fat sets both flags, caseless only the first, both with 255; plain is value-initialised.
  const NameRules fat{true, true, 255}, caseless{true, false, 255}, plain{};
  EXPECT_EQ(RulesOfFileSystem(0x4d44, 0), fat);                // vfat, msdos
  EXPECT_EQ(RulesOfFileSystem(0x2011BAB0, 0), fat);            // exfat
  EXPECT_EQ(RulesOfFileSystem(0xEF53, 0x40000000), caseless);  // ext4, casefold
  EXPECT_EQ(RulesOfFileSystem(0xEF53, 0), plain);
  EXPECT_EQ(RulesOfFileSystem(0x01021994, 0), plain);  // tmpfs
  // A folder not made yet is judged by the nearest one that is.
  QTemporaryDir dir;
  FileOps ops;
  // "not/made/yet" does not exist, so both calls end up judging the same existing temporary
  // folder.
  EXPECT_EQ(ops.NameRulesOf(dir.path().toStdString() + "/not/made/yet"),
            ops.NameRulesOf(dir.path().toStdString()));
}

}  // namespace
}  // namespace tarnick
