#include "platform/WorkFile.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include <QCryptographicHash>

#include "engine/CommandLine.h"
#include "engine/OutputMark.h"
#include "engine/Utf8.h"
#include "platform/Mp4Boxes.h"
#include "platform/PrivateFolder.h"

namespace tarnick {
namespace {

constexpr std::string_view WorkPrefix = ".tarnick-";
constexpr std::size_t WorkRandomLetters = 6;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // A written file's last error may come only with its close.
  int Close() {
    const int result = ::close(fd);
    fd = -1;
    return result;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

std::string RandomLetters() {
  static constexpr char letters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
  std::string s;
  for (std::size_t i = 0; i < WorkRandomLetters; ++i) s += letters[pick(generator)];
  return s;
}

// The name by which the system reaches an open file of this program.
std::string ProcPathOf(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder's entries on the disk. Some file systems cannot sync a folder;
// the file itself is on the disk by then.
void SyncFolder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
}

bool ReadAll(int fd, std::string& out) {
  out.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Short writes go on where they stopped; false with errno set.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Copies what is left of `in` to `out` a piece at a time: an output of
// gigabytes never sits in memory. False with errno set.
bool CopyAll(int in, int out) {
  constexpr std::size_t Piece = 1 << 20;
  const std::unique_ptr<char[]> buffer(new char[Piece]);
  for (;;) {
    const ssize_t n = ::read(in, buffer.get(), Piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!WriteAll(out, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) return false;
  }
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && EqualsIgnoringAsciiCase(s.substr(s.size() - end.size()), end);
}

// The bytes that may hold a file's mark, and where they start: an MP4's
// "moov" box (the comment's data, after its header: never at 0), a JPEG's
// header segments (from 0).
bool MarkBytes(int fd, std::uint64_t length, std::string& bytes, std::uint64_t& from) {
  unsigned char head[2];
  if (::pread(fd, head, 2, 0) != 2) return false;
  std::uint64_t n = 0;
  from = 0;
  if (head[0] == 0xFF && head[1] == 0xD8) {
    // The marks sit in the header segments, in the first few kilobytes.
    n = std::min<std::uint64_t>(length, 1 << 18);
  } else {
    Mp4Box moov;
    if (!FindMp4Box(fd, 0, length, "moov", moov)) return false;
    // An index of a few hours' video is a few megabytes.
    n = std::min<std::uint64_t>(moov.End - moov.Content, 64ull << 20);
    from = moov.Content;
  }
  bytes.assign(n, '\0');
  const ssize_t got = ::pread(fd, bytes.data(), n, static_cast<off_t>(from));
  if (got < 0) return false;
  bytes.resize(static_cast<std::size_t>(got));
  return true;
}

// SHA-256 of the whole file with the digest field read as zeros, in hex.
std::string MediaDigest(int fd, std::uint64_t fieldAt) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  std::uint64_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.get(), 1 << 20, static_cast<off_t>(at));
    if (n < 0) return {};
    if (n == 0) break;
    const std::uint64_t end = at + static_cast<std::uint64_t>(n);
    for (std::uint64_t i = std::max(at, fieldAt); i < std::min(end, fieldAt + MediaDigestLength);
         ++i)
      buffer[i - at] = '0';
    hash.addData(QByteArrayView(buffer.get(), n));
    at = end;
  }
  return hash.result().toHex().toStdString();
}

struct MarkInFile {
  OutputMarkPlace Place;
  std::uint64_t FieldAt = 0;  // the digest field's offset in the file
};

std::optional<MarkInFile> FindMarkInFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  std::uint64_t from = 0;
  if (!MarkBytes(fd, static_cast<std::uint64_t>(st.st_size), bytes, from)) return std::nullopt;
  std::optional<OutputMarkPlace> place = FindOutputMark(bytes);
  if (!place) return std::nullopt;
  return MarkInFile{*place, from + place->MediaOffset};
}

// Where a comment segment goes: after SOI and the application segments (a
// JFIF header must come first). npos for what is no JPEG. With `mark`, true
// in `found` when a comment segment before the picture data is the mark.
std::size_t JpegCommentPlace(std::string_view jpeg, bool* found) {
  if (jpeg.size() < 4 || static_cast<unsigned char>(jpeg[0]) != 0xFF ||
      static_cast<unsigned char>(jpeg[1]) != 0xD8)
    return std::string::npos;
  std::size_t at = 2;
  std::size_t place = std::string::npos;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) break;
    const unsigned marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // the end, or the picture data
    const std::size_t length =
        (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    const bool application = marker >= 0xE0 && marker <= 0xEF;
    if (!application && place == std::string::npos) place = at;
    if (marker == 0xFE && found && jpeg.substr(at + 4, length - 2).starts_with(ProgramMark))
      *found = true;
    at += 2 + length;
  }
  return place == std::string::npos ? at : place;
}

}  // namespace

bool IsWorkFileName(std::string_view name) {
  if (name.size() != WorkPrefix.size() + WorkRandomLetters + 4) return false;
  if (name.substr(0, WorkPrefix.size()) != WorkPrefix) return false;
  for (char c : name.substr(WorkPrefix.size(), WorkRandomLetters))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  const std::string_view end = name.substr(name.size() - 4);
  return end == OutputExtension || end == SideThumbnailExtension;
}

std::unique_ptr<WorkFile> WorkFile::Create(const std::string& folder, std::string_view extension,
                                           std::string* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        folder + "/" + std::string(WorkPrefix) + RandomLetters() + std::string(extension);
    // The creation mask decides its rights, as for any file the user makes.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = std::strerror(errno);
      return nullptr;
    }
    // Without the lock a clean-up could take the file while it is
    // written. A folder whose file system gives no locks (NFS without its
    // lock service) gives none to any name: one attempt, said, and the
    // file it made removed.
    int locked = ::flock(fd, LOCK_EX);
    while (locked != 0 && errno == EINTR) locked = ::flock(fd, LOCK_EX);
    if (locked != 0) {
      const int failure = errno;
      ::unlink(path.c_str());
      ::close(fd);
      if (error)
        *error =
            "files cannot be locked in this folder (" + std::string(std::strerror(failure)) + ")";
      return nullptr;
    }
    // A clean-up that found the file before this lock may have removed it:
    // then it is another name's turn.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    return std::unique_ptr<WorkFile>(new WorkFile(path, fd));
  }
  if (error) *error = "no free name for a work file";
  return nullptr;
}

std::string WorkFile::Contents() const {
  const std::string held = ProcPathOf(fd_);
  return fd_ >= 0 && ::access(held.c_str(), F_OK) == 0 ? held : path_;
}

WorkFile::~WorkFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

void RemoveStaleWorkFiles(const std::string& folder) {
  ForEachUnheld(
      folder, IsWorkFileName, O_RDONLY | O_NONBLOCK,
      [](int, const struct stat& st) { return S_ISREG(st.st_mode); },
      [](const std::string& path) { ::unlink(path.c_str()); });
}

namespace {

// Why the work file's name no longer leads to the file it holds.
std::string WhyNotNamed(const WorkFile& work) {
  const std::string folder = Folder(work.Path());
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return "the output folder " + folder + " is gone (" + std::strerror(errno) + ")";
  if (S_ISLNK(st.st_mode)) return "the output folder " + folder + " was replaced by a link";
  return "the work file was replaced by another file meanwhile";
}

// Whether the work file's name still leads to the very file it holds.
bool StillNamed(const WorkFile& work) {
  struct stat named {
  }, held{};
  return ::lstat(work.Path().c_str(), &named) == 0 && ::fstat(work.Descriptor(), &held) == 0 &&
         S_ISREG(named.st_mode) && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Gives the held file itself the free name `finalPath` (never what its
// work name leads to by then), then drops the work name: 0, or -1 with
// errno. EEXIST: the name is taken. Where the system names no descriptors
// or the file system has no second names (FAT), ENOTSUP.
int LinkHeld(const WorkFile& work, const std::string& finalPath) {
  const std::string held = ProcPathOf(work.Descriptor());
  if (::linkat(AT_FDCWD, held.c_str(), AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    if (errno != EEXIST) errno = ENOTSUP;
    return -1;
  }
  if (StillNamed(work)) ::unlink(work.Path().c_str());
  return 0;
}

}  // namespace

PublishResult PublishWorkFile(WorkFile& work, const std::string& finalPath,
                              const std::string& sourceFingerprint) {
  PublishResult r;
  const std::string& path = work.Path();
  // Only the file the program made and holds takes the name: in a folder
  // others may write, its name could lead to another's file by now.
  if (!StillNamed(work)) {
    r.Error = WhyNotNamed(work);
    return r;
  }
  if (EndsWithNoCase(path, SideThumbnailExtension)) {
    // The encoder writes no comment of ours: it is added here, in place.
    const int fd = work.Descriptor();
    std::string bytes;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !ReadAll(fd, bytes)) {
      r.Error = std::strerror(errno);
      return r;
    }
    const std::string marked = WithOutputMark(bytes, sourceFingerprint);
    if (marked.size() != bytes.size() && (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, marked))) {
      r.Error = std::strerror(errno);
      return r;
    }
  }
  // The mark's digest, of the file as it is now; what changes it later
  // (a user's edit) makes it another's file.
  if (!SealOutputMark(work.Descriptor())) {
    r.Error = std::strerror(errno ? errno : EIO);
    return r;
  }

  // A work file kept apart for its long name is first copied beside its
  // final name, into a work file of its own.
  std::unique_ptr<WorkFile> beside;
  const std::string folder = Folder(finalPath);
  const WorkFile* source = &work;
  if (Folder(path) != folder) {
    std::string error;
    const std::string_view ext = EndsWithNoCase(finalPath, SideThumbnailExtension)
                                     ? SideThumbnailExtension
                                     : OutputExtension;
    beside = WorkFile::Create(folder, ext, &error);
    if (!beside) {
      r.Error = error;
      return r;
    }
    // On any failure the half copy goes with `beside`; the work file stays
    // until the copy is whole and has its name.
    const int in = work.Descriptor(), out = beside->Descriptor();
    if (::lseek(in, 0, SEEK_SET) != 0 || !CopyAll(in, out) || ::fsync(out) != 0) {
      r.Error = std::strerror(errno);
      return r;
    }
    source = beside.get();
  }

  // What bears an output's name must be on the disk before it does: a power
  // cut soon after would leave a cut file under the name.
  if (::fsync(source->Descriptor()) != 0) {
    r.Error = std::strerror(errno);
    return r;
  }
  if (!StillNamed(*source)) {
    r.Error = WhyNotNamed(*source);
    return r;
  }

  struct stat st {};
  int done = -1, failure = 0;
  bool taken = ::lstat(finalPath.c_str(), &st) == 0;
  if (!taken) {
    // Nothing there: take the name only if it is still free.
    done = LinkHeld(*source, finalPath);
    if (done != 0 && errno == ENOTSUP)
      done = ::renameat2(AT_FDCWD, source->Path().c_str(), AT_FDCWD, finalPath.c_str(),
                         RENAME_NOREPLACE);
    // A file system without the flag: looked at just before.
    if (done != 0 && (errno == EINVAL || errno == ENOSYS))
      done = ::rename(source->Path().c_str(), finalPath.c_str());
    failure = errno;
    taken = done != 0 && failure == EEXIST;
  }
  if (taken) {
    // Something stands there: an unchanged earlier output of this source
    // is replaced, a link to one by the new file itself.
    if (!IsUnchangedOutputOf(finalPath, sourceFingerprint)) {
      r.Result = Publication::NameTaken;
      return r;
    }
    done = ::rename(source->Path().c_str(), finalPath.c_str());
    failure = errno;
  }
  if (done != 0) {
    r.Error = std::strerror(failure);
    return r;
  }
  if (beside)
    beside->Release();
  else
    work.Release();
  // And the name itself, which is the folder's.
  SyncFolder(folder);
  r.Result = Publication::Published;
  return r;
}

bool SealOutputMark(int fd) {
  errno = 0;
  std::optional<MarkInFile> mark = FindMarkInFile(fd);
  // Nothing to seal: a mark without a fingerprint, or none.
  if (!mark) return errno == 0;
  if (!Unsealed(mark->Place.MediaDigest)) return true;
  const std::string digest = MediaDigest(fd, mark->FieldAt);
  if (digest.size() != MediaDigestLength) return false;
  return ::pwrite(fd, digest.data(), digest.size(), static_cast<off_t>(mark->FieldAt)) ==
         static_cast<ssize_t>(digest.size());
}

bool IsUnchangedOutputOf(const std::string& path, const std::string& sourceFingerprint) {
  if (sourceFingerprint.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.fd < 0) return false;
  std::optional<MarkInFile> mark = FindMarkInFile(fd.fd);
  if (!mark || mark->Place.SourceFingerprint != sourceFingerprint ||
      Unsealed(mark->Place.MediaDigest))
    return false;
  return MediaDigest(fd.fd, mark->FieldAt) == mark->Place.MediaDigest;
}

std::string SourceFingerprintOf(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // Its length, its head and its tail: enough to tell two recordings of
  // one name apart without reading hours of video.
  constexpr std::uint64_t piece = 1 << 20;
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArray::number(static_cast<qulonglong>(size)));
  std::string bytes;
  for (std::uint64_t at : {std::uint64_t{0}, size > piece ? size - piece : 0}) {
    bytes.assign(static_cast<std::size_t>(std::min(piece, size)), '\0');
    const ssize_t n = ::pread(fd.fd, bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0) return {};
    hash.addData(QByteArrayView(bytes.data(), n));
  }
  return hash.result().toHex().toStdString().substr(0, SourceFingerprintLength);
}

bool CarriesProgramMark(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (fd.fd < 0 || ::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string bytes;
  std::uint64_t from = 0;
  if (!MarkBytes(fd.fd, static_cast<std::uint64_t>(st.st_size), bytes, from)) return false;
  // A JPEG's mark counts only as a comment segment before the picture.
  if (from == 0) {
    bool found = false;
    JpegCommentPlace(bytes, &found);
    return found;
  }
  return bytes.find(ProgramMark) != std::string::npos;
}

std::string WithOutputMark(std::string jpeg, const std::string& sourceFingerprint) {
  const std::size_t place = JpegCommentPlace(jpeg, nullptr);
  if (place == std::string::npos) return jpeg;
  const std::string mark = OutputMarkText(sourceFingerprint);
  std::string segment = "\xFF\xFE";
  const std::size_t length = mark.size() + 2;
  segment += static_cast<char>(length >> 8);
  segment += static_cast<char>(length & 0xFF);
  segment += mark;
  jpeg.insert(place, segment);
  return jpeg;
}

bool OthersMayRenameIn(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX))
    return false;
  if (st.st_mode & S_IWOTH) return true;
  if (!(st.st_mode & S_IWGRP)) return false;
  // A user's own group (Debian gives each user one) has no one else in it.
  const struct group* g = ::getgrgid(st.st_gid);
  const struct passwd* me = ::getpwuid(::getuid());
  if (!g || !me) return true;
  const bool own = g->gr_gid == me->pw_gid && std::string(g->gr_name) == me->pw_name &&
                   (!g->gr_mem || !g->gr_mem[0]);
  return !own;
}

}  // namespace tarnick
