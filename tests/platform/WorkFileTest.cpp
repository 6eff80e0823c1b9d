#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <QDir>
#include <QTemporaryDir>

#include "engine/CommandLine.h"
#include "engine/OutputMark.h"
#include "platform/FileOps.h"
#include "platform/PrivateFolder.h"
#include "platform/WorkFile.h"
#include "support/FakeEncoder.h"
#include "support/RunUnprivileged.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Box(const std::string& type, const std::string& payload) {
  const std::uint32_t size = static_cast<std::uint32_t>(payload.size() + 8);
  std::string b{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                static_cast<char>(size >> 8), static_cast<char>(size)};
  return b + type + payload;
}

// A JPEG's head as an encoder writes it: SOI, a JFIF segment, its own
// comment, then the picture data.
std::string SmallJpeg() {
  std::string j = "\xFF\xD8";
  j += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  j += std::string("\xFF\xFE\x00\x0ALavc61.0", 12);
  j += std::string("\xFF\xDA\x00\x02picture\xFF\xD9", 13);
  return j;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// True when no work file is left in `folder`.
bool HoldsNoWorkFile(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (IsWorkFileName(e.path().filename().string())) return false;
  return true;
}

class WorkFileTest : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const {
    return dir.filePath(QString::fromStdString(name)).toStdString();
  }
  QTemporaryDir dir;
  FileOps ops;
};

TEST_F(WorkFileTest, AWorkFileIsNewLockedAndGoesUnlessPublished) {
  std::string error;
  auto work = ops.CreateWorkFile(P("clip.mp4"), error);
  ASSERT_TRUE(work) << error;
  const std::string path = work->Path();
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.path().toStdString()));
  EXPECT_TRUE(IsWorkFileName(fs::path(path).filename().string()));
  EXPECT_EQ(fs::file_size(path), 0u);
  auto other = ops.CreateWorkFile(P("clip.mp4"), error);
  ASSERT_TRUE(other);
  EXPECT_NE(other->Path(), path);
  // Its rights follow the creation mask, as for any file the user makes.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  work.reset();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(ops.CreateWorkFile(P("no such folder/clip.mp4"), error));
  EXPECT_FALSE(error.empty());
}

TEST_F(WorkFileTest, NamesOfWorkFiles) {
  for (const char* yes : {".tarnick-abc123.mp4", ".tarnick-ABCxyz.jpg"})
    EXPECT_TRUE(IsWorkFileName(yes)) << yes;
  for (const char* no : {"tarnick-abc123.mp4", ".tarnick-abc12.mp4", ".tarnick-abc1234.mp4",
                         ".tarnick-abc-12.mp4", ".tarnick-abc123.avi", "clip.mp4", ""})
    EXPECT_FALSE(IsWorkFileName(no)) << no;
}

// Only the work files no running program holds are removed; a held one, a
// file of another name and a folder of the pattern stay.
TEST_F(WorkFileTest, StaleWorkFilesGoAndHeldOnesStay) {
  std::string error;
  auto held = ops.CreateWorkFile(P("a.mp4"), error);
  ASSERT_TRUE(held);
  Write(P(".tarnick-stale1.mp4"), "left by a killed run");
  Write(P(".tarnick-stale2.jpg"), "left by a killed run");
  Write(P("clip.mp4"), "the user's");
  Write(P(".tarnick-notes.txt"), "the user's");
  fs::create_directory(P(".tarnick-folder.mp4"));
  // Held by another process that is still running.
  Write(P(".tarnick-other1.mp4"), "another program's");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(P(".tarnick-other1.mp4").c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    ::close(ready[0]);
    if (::write(ready[1], "x", 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);

  RemoveStaleWorkFiles(dir.path().toStdString());
  EXPECT_FALSE(fs::exists(P(".tarnick-stale1.mp4")));
  EXPECT_FALSE(fs::exists(P(".tarnick-stale2.jpg")));
  EXPECT_TRUE(fs::exists(held->Path()));
  EXPECT_TRUE(fs::exists(P(".tarnick-other1.mp4")));
  EXPECT_EQ(Read(P("clip.mp4")), "the user's");
  EXPECT_TRUE(fs::exists(P(".tarnick-notes.txt")));
  EXPECT_TRUE(fs::is_directory(P(".tarnick-folder.mp4")));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // Its holder is gone: now it is stale.
  RemoveStaleWorkFiles(dir.path().toStdString());
  EXPECT_FALSE(fs::exists(P(".tarnick-other1.mp4")));
  EXPECT_TRUE(fs::exists(held->Path()));
}

TEST_F(WorkFileTest, MarksOfMp4AndJpeg) {
  const std::string mark(ProgramMark);
  const std::string ftyp = Box("ftyp", "isom");
  Write(P("ours.mp4"), ftyp + Box("moov", Box("udta", "comment" + mark)) + Box("mdat", "x"));
  Write(P("late index.mp4"), ftyp + Box("mdat", "xx") + Box("moov", mark));
  Write(P("theirs.mp4"), ftyp + Box("moov", "no mark") + Box("mdat", mark));
  Write(P("cut.mp4"), ftyp + Box("moov", mark).substr(0, 10));
  Write(P("text.mp4"), mark);
  EXPECT_TRUE(CarriesProgramMark(P("ours.mp4")));
  EXPECT_TRUE(CarriesProgramMark(P("late index.mp4")));
  EXPECT_FALSE(CarriesProgramMark(P("theirs.mp4"))) << "the mark counts only in the index";
  EXPECT_FALSE(CarriesProgramMark(P("cut.mp4")));
  EXPECT_FALSE(CarriesProgramMark(P("text.mp4")));

  const std::string jpeg = SmallJpeg();
  const std::string source(32, 'a');
  const std::string marked = WithOutputMark(jpeg, source);
  // After SOI and the JFIF segment, before anything else.
  EXPECT_EQ(marked.substr(0, 20), jpeg.substr(0, 20));
  EXPECT_EQ(marked.substr(20, 2), "\xFF\xFE");
  EXPECT_EQ(marked.size(), jpeg.size() + 4 + OutputMarkText(source).size());
  EXPECT_EQ(WithOutputMark("not a jpeg", source), "not a jpeg");
  Write(P("ours.jpg"), marked);
  Write(P("theirs.jpg"), jpeg);
  // A mark in the picture data or after the end is no mark.
  Write(P("after the end.jpg"), jpeg + "\xFF\xFE\x00\x1B" + mark);
  EXPECT_TRUE(CarriesProgramMark(P("ours.jpg")));
  EXPECT_FALSE(CarriesProgramMark(P("theirs.jpg")));
  EXPECT_FALSE(CarriesProgramMark(P("after the end.jpg")));
  EXPECT_FALSE(CarriesProgramMark(P("missing.jpg")));
  EXPECT_FALSE(CarriesProgramMark(dir.path().toStdString()));
}

// A name is taken when it is free or holds an unchanged output of the same
// source; the mark is sealed with the output's digest on the way.
TEST_F(WorkFileTest, PublishTakesAFreeNameOrAnUnchangedOutputOfItsSource) {
  const std::string source(32, 'a'), another(32, 'b');
  const std::string ours = Box("ftyp", "isom") + Box("moov", OutputMarkText(source));
  auto publish = [&](const std::string& name, const std::string& bytes, const std::string& from) {
    std::string error;
    auto work = ops.CreateWorkFile(P(name), error);
    EXPECT_TRUE(work) << error;
    Write(work->Path(), bytes);
    const PublishResult r = ops.Publish(*work, P(name), from);
    const bool kept = fs::exists(work->Path());
    work.reset();
    EXPECT_FALSE(kept && r.Result == Publication::Published);
    return r.Result;
  };
  EXPECT_EQ(publish("new.mp4", ours, source), Publication::Published);
  // Sealed: only the digest's zeros changed.
  const std::string sealed = Read(P("new.mp4"));
  ASSERT_EQ(sealed.size(), ours.size());
  EXPECT_EQ(sealed.substr(0, ours.size() - 64), ours.substr(0, ours.size() - 64));
  EXPECT_NE(sealed.substr(ours.size() - 64), std::string(64, '0'));
  EXPECT_TRUE(IsUnchangedOutputOf(P("new.mp4"), source));
  EXPECT_FALSE(IsUnchangedOutputOf(P("new.mp4"), another));
  // An earlier output of the same source is replaced; of another, kept.
  EXPECT_EQ(publish("new.mp4", ours + "2", source), Publication::Published);
  EXPECT_EQ(Read(P("new.mp4")).substr(ours.size()), "2");
  EXPECT_EQ(publish("new.mp4", ours, another), Publication::NameTaken);
  // Changed after the run (the mark kept): no longer the program's.
  Write(P("edited.mp4"), Read(P("new.mp4")) + "cut");
  EXPECT_FALSE(IsUnchangedOutputOf(P("edited.mp4"), source));
  EXPECT_EQ(publish("edited.mp4", ours, source), Publication::NameTaken);
  // An older version's mark names no source.
  Write(P("older.mp4"), Box("ftyp", "isom") + Box("moov", std::string(ProgramMark)));
  EXPECT_EQ(publish("older.mp4", ours, source), Publication::NameTaken);
  // The user's file keeps its bytes.
  Write(P("film.mp4"), "the user's film");
  EXPECT_EQ(publish("film.mp4", ours, source), Publication::NameTaken);
  EXPECT_EQ(Read(P("film.mp4")), "the user's film");
  // A link to the user's file, a dangling one: taken.
  Write(P("notes.txt"), "notes");
  fs::create_symlink(P("notes.txt"), P("link.mp4"));
  fs::create_symlink(P("gone"), P("dangling.mp4"));
  EXPECT_EQ(publish("link.mp4", ours, source), Publication::NameTaken);
  EXPECT_EQ(publish("dangling.mp4", ours, source), Publication::NameTaken);
  EXPECT_EQ(Read(P("notes.txt")), "notes");
  EXPECT_FALSE(fs::exists(P("gone")));
  // A link to an earlier output is replaced; what it led to stays.
  const std::string earlier = Read(P("new.mp4"));
  fs::create_symlink(P("new.mp4"), P("to ours.mp4"));
  EXPECT_EQ(publish("to ours.mp4", ours + "3", source), Publication::Published);
  EXPECT_FALSE(fs::is_symlink(P("to ours.mp4")));
  EXPECT_EQ(Read(P("new.mp4")), earlier);
  // A hard link to an earlier output: only this name gets the new file.
  fs::create_hard_link(P("new.mp4"), P("hard.mp4"));
  EXPECT_EQ(publish("hard.mp4", ours + "4", source), Publication::Published);
  EXPECT_EQ(Read(P("new.mp4")), earlier);
  // A thumbnail gets the mark on the way.
  EXPECT_EQ(publish("thumb.jpg", SmallJpeg(), source), Publication::Published);
  EXPECT_TRUE(IsUnchangedOutputOf(P("thumb.jpg"), source));
  EXPECT_EQ(publish("thumb.jpg", SmallJpeg(), source), Publication::Published);
  Write(P("photo.jpg"), SmallJpeg());
  EXPECT_EQ(publish("photo.jpg", SmallJpeg(), source), Publication::NameTaken);
  EXPECT_EQ(Read(P("photo.jpg")), SmallJpeg());
  EXPECT_TRUE(ops.MayTakeName(P("thumb.jpg"), source));
  EXPECT_FALSE(ops.MayTakeName(P("thumb.jpg"), another));
  EXPECT_TRUE(ops.MayTakeName(P("nothing.mp4"), source));
  EXPECT_FALSE(ops.MayTakeName(P("photo.jpg"), source));
  EXPECT_FALSE(ops.MayTakeName(P("dangling.mp4"), source));
}

// Another user who may write the folder swaps the work file for a link to
// a victim's file while the encoder runs. The encoder writes through the
// descriptor the program holds, so the victim's file keeps its bytes, and
// the link never takes the output's name.
TEST_F(WorkFileTest, AWorkFileSwappedForALinkWritesAndPublishesNoOthersFile) {
  const std::string source(32, 'a');
  const std::string ours = Box("ftyp", "isom") + Box("moov", OutputMarkText(source));
  Write(P("victim.txt"), "the victim's file");
  for (bool linkedBeforeTheEnd : {true, false}) {
    std::string error;
    auto work = ops.CreateWorkFile(P("out.mp4"), error);
    ASSERT_TRUE(work) << error;
    ASSERT_GE(work->Descriptor(), 0);
    const std::string held = "/dev/fd/" + std::to_string(work->Descriptor());
    // As ffmpeg opens its output: by the name it was given, truncating.
    auto encoderWrites = [&](const std::string& bytes) {
      Fd out{::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)};
      ASSERT_GE(out.fd, 0) << std::strerror(errno);
      ASSERT_EQ(::write(out.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    if (!linkedBeforeTheEnd) encoderWrites(ours);
    ASSERT_EQ(::unlink(work->Path().c_str()), 0);
    fs::create_symlink(P("victim.txt"), work->Path());
    if (linkedBeforeTheEnd) encoderWrites(ours);
    EXPECT_EQ(Read(P("victim.txt")), "the victim's file");
    const PublishResult r = ops.Publish(*work, P("out.mp4"), source);
    EXPECT_EQ(r.Result, Publication::Failed);
    EXPECT_EQ(r.Error, "the work file was replaced by another file meanwhile");
    EXPECT_FALSE(fs::exists(fs::symlink_status(P("out.mp4"))));
    work.reset();
    EXPECT_EQ(Read(P("victim.txt")), "the victim's file");
  }
}

// An output folder removed (a stick pulled out) or replaced by a link while
// the encoder ran is named as such, and nothing lands where the link leads.
TEST_F(WorkFileTest, AVanishedOutputFolderIsNamed) {
  const std::string source(32, 'a');
  const std::string ours = Box("ftyp", "isom") + Box("moov", OutputMarkText(source));
  for (bool link : {false, true}) {
    const std::string folder = P(link ? "linked" : "pulled");
    ASSERT_TRUE(fs::create_directory(folder));
    std::string error;
    auto work = ops.CreateWorkFile(folder + "/a.mp4", error);
    ASSERT_TRUE(work) << error;
    Write(work->Path(), ours);
    fs::remove_all(folder);
    if (link) {
      ASSERT_TRUE(fs::create_directory(P("elsewhere")));
      fs::create_directory_symlink(P("elsewhere"), folder);
    }
    const PublishResult r = ops.Publish(*work, folder + "/a.mp4", source);
    EXPECT_EQ(r.Result, Publication::Failed);
    // The system's own words for a missing folder come after.
    const std::string said =
        "the output folder " + folder + (link ? " was replaced by a link" : " is gone (");
    EXPECT_EQ(r.Error.substr(0, said.size()), said);
    if (link) {
      EXPECT_TRUE(fs::is_empty(P("elsewhere")));
    }
  }
}

// Only a folder where others may rename files, and which is not sticky,
// is one where a work file could be swapped.
TEST_F(WorkFileTest, FoldersWhereOthersMayRenameFiles) {
  const std::string folder = P("shared");
  ASSERT_TRUE(fs::create_directory(folder));
  struct Case {
    mode_t mode;
    bool others;
  };
  for (const Case& c : std::vector<Case>{
           {0700, false}, {0755, false}, {0777, true}, {01777, false}, {0757, true}}) {
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(OthersMayRenameIn(folder), c.others) << std::oct << c.mode;
  }
  EXPECT_FALSE(OthersMayRenameIn(P("nothing here")));
}

// A source's fingerprint follows its content, not its name or place.
TEST_F(WorkFileTest, ASourcesFingerprintFollowsItsContent) {
  Write(P("a.vob"), std::string(3 << 20, 'a'));
  Write(P("b.vob"), std::string(3 << 20, 'a'));
  std::string other(3 << 20, 'a');
  other.back() = 'b';  // differs only in its tail
  Write(P("c.vob"), other);
  const std::string a = SourceFingerprintOf(P("a.vob"));
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(SourceFingerprintOf(P("b.vob")), a);
  EXPECT_NE(SourceFingerprintOf(P("c.vob")), a);
  EXPECT_EQ(SourceFingerprintOf(P("missing.vob")), "");
  EXPECT_EQ(SourceFingerprintOf(dir.path().toStdString()), "");
}

// The encoder cuts a picture's name at 1023 bytes: a work file whose path
// would be longer is written in a short private folder and copied beside
// its final name when published.
TEST_F(WorkFileTest, ALongPathIsWrittenApartAndPublishedBesideItsName) {
  std::string folder = dir.path().toStdString();
  while (folder.size() < 1016) {
    folder += "/" + std::string(std::min<std::size_t>(200, 1016 - folder.size()), 'd');
    ASSERT_TRUE(fs::create_directory(folder) || fs::is_directory(folder));
  }
  const std::string final = folder + "/" + std::string(200, 'n') + ".jpg";
  std::string error;
  auto work = ops.CreateWorkFile(final, error);
  ASSERT_TRUE(work) << error;
  EXPECT_LT(work->Path().size(), 200u);
  Write(work->Path(), SmallJpeg());
  EXPECT_EQ(ops.Publish(*work, final, std::string(32, 'a')).Result, Publication::Published);
  EXPECT_TRUE(CarriesProgramMark(final));
  work.reset();
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_FALSE(IsWorkFileName(e.path().filename().string()));
}

// Where a test may write a large file cheaply: a RAM disk if there is one.
QString LargeFileFolder() {
  struct statfs fs {};
  if (::statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return QDir::tempPath();
}

// True when both files hold the same bytes, read a piece at a time.
bool SameBytes(const std::string& a, const std::string& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  while (x && y) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount() ||
        std::memcmp(p.data(), q.data(), static_cast<std::size_t>(x.gcount())) != 0)
      return false;
  }
  return x.eof() && y.eof();
}

// A work file kept apart for a long path is copied beside its name a piece
// at a time: the memory the copy takes stays flat however large the output,
// and every byte arrives.
TEST(PublishApart, CopiesInPiecesAndEveryByteArrives) {
  const QString base = LargeFileFolder();
  QTemporaryDir apart(base + "/tarnick-apart-XXXXXX"), beside(base + "/tarnick-beside-XXXXXX");
  ASSERT_TRUE(apart.isValid() && beside.isValid());
  struct Case {
    off_t size;
    bool sparse;  // a few marks in a hole, else every byte random
  } cases[] = {{1ll << 30, true}, {(3 << 20) + 17, false}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::string error;
    auto work = WorkFile::Create(apart.path().toStdString(), ".mp4", &error);
    ASSERT_TRUE(work) << error;
    {
      Fd fd{::open(work->Path().c_str(), O_WRONLY)};
      ASSERT_EQ(::ftruncate(fd.fd, c.size), 0);
      if (c.sparse) {
        // Across a piece's end, and at the last bytes.
        for (off_t at : {off_t{0}, (off_t{1} << 20) - 3, c.size / 2, c.size - 5})
          ASSERT_EQ(::pwrite(fd.fd, "mark!", 5, at), 5);
      } else {
        std::string bytes(static_cast<std::size_t>(c.size), '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        ASSERT_EQ(::pwrite(fd.fd, bytes.data(), bytes.size(), 0), c.size);
      }
    }
    const std::string final = beside.filePath("clip.mp4").toStdString();
    // In a child of its own, whose peak is the copy's alone.
    const std::string outcome = test::RunInChild(
        [&]() -> std::string {
          rusage before{}, after{};
          ::getrusage(RUSAGE_SELF, &before);
          const PublishResult r = PublishWorkFile(*work, final, std::string(32, 'a'));
          ::getrusage(RUSAGE_SELF, &after);
          if (r.Result != Publication::Published) return "not published: " + r.Error;
          const long grownKiB = after.ru_maxrss - before.ru_maxrss;
          if (grownKiB >= 64 * 1024) return "the copy took " + std::to_string(grownKiB) + " KiB";
          return "";
        },
        false);
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(fs::file_size(final), static_cast<std::uintmax_t>(c.size));
    EXPECT_TRUE(SameBytes(work->Path(), final));
    EXPECT_TRUE(HoldsNoWorkFile(beside.path().toStdString()));
    fs::remove(final);
  }
}

// A copy that cannot be finished (a full disk, a file size limit) leaves
// nothing beside the name, says why, and keeps the work file whole.
TEST(PublishApart, AFailedCopyLeavesNothingAndKeepsTheWorkFile) {
  QTemporaryDir apart, beside;
  std::string error;
  auto work = WorkFile::Create(apart.path().toStdString(), ".mp4", &error);
  ASSERT_TRUE(work) << error;
  Write(work->Path(), std::string(3 << 20, 'v'));
  const std::string final = beside.filePath("clip.mp4").toStdString();
  const std::string outcome = test::RunInChild(
      [&]() -> std::string {
        // Writes past 1.5 MiB fail as on a full disk, after one short write.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{(3 << 20) / 2, (3 << 20) / 2};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no file size limit";
        const PublishResult r = PublishWorkFile(*work, final, std::string(32, 'a'));
        if (r.Result == Publication::Published) return "published";
        return r.Error.empty() ? "no reason given" : "";
      },
      false);
  EXPECT_EQ(outcome, "");
  EXPECT_FALSE(fs::exists(final));
  EXPECT_TRUE(HoldsNoWorkFile(beside.path().toStdString()));
  EXPECT_EQ(Read(work->Path()), std::string(3 << 20, 'v'));
}

TEST(PrivateFolder, OwnLockedRemovedAndStaleOnesSwept) {
  QTemporaryDir tmp;
  testsupport::ScopedEnv env("TMPDIR", tmp.path().toStdString());
  std::string path;
  {
    PrivateFolder folder;
    path = folder.Path();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(tmp.path().toStdString()));
    EXPECT_EQ(fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    Write(path + "/pass-0.log", "statistics");
    // Held: another program's sweep leaves it.
    RemoveStalePrivateFolders(tmp.path().toStdString());
    EXPECT_TRUE(fs::exists(path + "/pass-0.log"));
  }
  EXPECT_FALSE(fs::exists(path));
  // One left by a killed program, and a folder of the user's that only
  // looks like one.
  fs::create_directories(tmp.path().toStdString() + "/tarnick-abc123/pass-x");
  Write(tmp.path().toStdString() + "/tarnick-abc123/.tarnick-private", "");
  fs::create_directories(tmp.path().toStdString() + "/tarnick-photos");
  RemoveStalePrivateFolders(tmp.path().toStdString());
  EXPECT_FALSE(fs::exists(tmp.path().toStdString() + "/tarnick-abc123"));
  EXPECT_TRUE(fs::exists(tmp.path().toStdString() + "/tarnick-photos"));
}

}  // namespace
}  // namespace tarnick
