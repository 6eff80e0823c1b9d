/*
 * Answers the local file system's questions for the batch engine: sizes, existence, folder
 * creation, name rules and file identity. MP4 checks read only box headers and a few header fields
 * through RegularFile, which opens nothing but a regular file. Work files are made beside their
 * final path, or in a private folder that is made once and shared when that path would be too long
 * for the encoder. Publishing and fingerprints are passed on to the work-file helpers.
 */
#include "platform/FileOps.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QString>

#include "engine/CommandLine.h"
#include "engine/Exception.h"
#include "platform/FileIdentity.h"
#include "platform/Mp4Boxes.h"
#include "platform/PrivateFolder.h"
#include "platform/WorkFile.h"

namespace tarnick {

std::int64_t FileSizeOf(const std::string& path) {
  struct stat st {};
  // Uses stat, which follows links. An empty path, a missing entry, a folder or a pipe all give
  // -1.
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

// A regular file opened for reading: non-blocking, and checked again on the
// open file, so nothing but a regular file is ever read.
class RegularFile {
 public:
  explicit RegularFile(const std::string& path) {
    // The path is checked before opening, and O_NONBLOCK keeps open from hanging if a pipe took
    // the name in between. The fstat below decides, and its size is the length that is used.
    if (FileSizeOf(path) < 0) return;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode))
      length_ = static_cast<std::uint64_t>(st.st_size);
    else
      Close();
  }
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool Open() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  std::uint64_t Length() const { return length_; }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::uint64_t length_ = 0;
};

}  // namespace

bool IsCompleteMp4File(const std::string& path) {
  const RegularFile file(path);
  if (!file.Open()) return false;
  const int fd = file.Fd();
  const std::uint64_t length = file.Length();
  bool moov = false;
  Mp4Box box;
  // Each box's End is where the next box starts. An empty file never enters the loop and gives
  // false, as does a file with boxes but no "moov".
  for (std::uint64_t at = 0; at < length; at = box.End) {
    if (!ReadMp4Box(fd, at, length, box)) return false;  // cut short
    moov = moov || box.Is("moov");
  }
  return moov;
}

std::optional<double> Mp4FileSeconds(const std::string& path) {
  const RegularFile file(path);
  if (!file.Open()) return std::nullopt;
  const int fd = file.Fd();
  Mp4Box moov, mvhd;
  if (!FindMp4Box(fd, 0, file.Length(), "moov", moov) ||
      !FindMp4Box(fd, moov.Content, moov.End, "mvhd", mvhd))
    return std::nullopt;
  // Version 0 puts the time scale at byte 12 and the duration at 16, so it needs 20 bytes. Version
  // 1 has 64-bit times, which put them at 20 and 24, so it needs 32. For example, scale 1000 and
  // duration 90500 give 90.5 seconds.
  const std::uint64_t mvhdSize = mvhd.End - mvhd.Content;
  // Version 0: 32-bit times, version 1: 64-bit; the time scale between.
  unsigned char b[32];
  const std::uint64_t want = std::min<std::uint64_t>(mvhdSize, sizeof b);
  if (want < 20 ||
      ::pread(fd, b, want, static_cast<off_t>(mvhd.Content)) != static_cast<ssize_t>(want))
    return std::nullopt;
  std::uint64_t scale = 0, duration = 0;
  if (b[0] == 1 && want >= 32) {
    scale = BigEndianNumber(b + 20, 4);
    duration = BigEndianNumber(b + 24, 8);
  } else if (b[0] == 0) {
    scale = BigEndianNumber(b + 12, 4);
    duration = BigEndianNumber(b + 16, 4);
  }
  // Any other version leaves the scale at 0, as does a zero scale in the file; both give nullopt
  // rather than a division by zero.
  if (scale == 0) return std::nullopt;
  return static_cast<double>(duration) / static_cast<double>(scale);
}

bool Mp4FileHoldsVideo(const std::string& path) {
  const RegularFile file(path);
  if (!file.Open()) return false;
  const int fd = file.Fd();
  Mp4Box moov;
  if (!FindMp4Box(fd, 0, file.Length(), "moov", moov)) return false;
  Mp4Box trak;
  for (std::uint64_t at = moov.Content; at < moov.End; at = trak.End) {
    // A child that cannot be read ends the search with false, even if an earlier track was
    // readable.
    if (!ReadMp4Box(fd, at, moov.End, trak)) return false;
    Mp4Box mdia, hdlr;
    // Children that are not "trak", and tracks without mdia/hdlr, are skipped rather than failing.
    if (!trak.Is("trak") || !FindMp4Box(fd, trak.Content, trak.End, "mdia", mdia) ||
        !FindMp4Box(fd, mdia.Content, mdia.End, "hdlr", hdlr))
      continue;
    // Version and flags, a reserved word, then the handler's type.
    char type[4];
    // The handler type sits at byte 8 of hdlr's content, so at least 12 bytes are required.
    if (hdlr.End - hdlr.Content >= 12 &&
        ::pread(fd, type, 4, static_cast<off_t>(hdlr.Content + 8)) == 4 &&
        std::string_view(type, 4) == "vide")
      return true;
  }
  return false;
}

bool FileOps::Mp4HoldsVideo(const std::string& path) const {
  return Mp4FileHoldsVideo(path);
}

std::optional<double> FileOps::Mp4Seconds(const std::string& path) const {
  return Mp4FileSeconds(path);
}

bool FileOps::Exists(const std::string& path) const {
  struct stat st {};
  // Follows links and counts only a regular file, so a folder of that name reads as absent.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void FileOps::Delete(const std::string& path) {
  // The unlink result is ignored; a missing file is not an error.
  if (!path.empty()) ::unlink(path.c_str());
}

bool FileOps::MakeFolders(const std::string& path) {
  if (path.empty()) throw Exception(Saying{Said::CannotMakeFolder, {}, {}, 0});
  // By bytes: the folder's name need not be valid UTF-8.
  std::error_code error;
  // Failure is judged by the stat below, not by the error code. A folder that already exists gives
  // true, and a file of that name gives false.
  std::filesystem::create_directories(path, error);
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t FileOps::FileSize(const std::string& path) const {
  return FileSizeOf(path);
}

bool FileOps::IsCompleteMp4(const std::string& path) const {
  return IsCompleteMp4File(path);
}

NameRules RulesOfFileSystem(long type, unsigned long folderFlags) {
  NameRules rules;
  // FAT (the Memory Stick, most sticks and cards) and exFAT: names without
  // letter case, and its forbidden characters.
  constexpr long exfat = 0x2011BAB0;
  // FAT and the type named exfat get both rules; the casefold flag alone gives only case
  // insensitivity.
  if (type == MSDOS_SUPER_MAGIC || type == exfat) {
    rules.CaseInsensitive = true;
    rules.FatCharacters = true;
  }
  // A folder that says it folds case (ext4's and f2fs's casefold).
  constexpr unsigned long casefold = 0x40000000;
  if (folderFlags & casefold) rules.CaseInsensitive = true;
  return rules;
}

NameRules FileOps::NameRulesOf(const std::string& folder) const {
  // The folder may not be made yet: its nearest existing parent's.
  std::filesystem::path at = folder.empty() ? "." : folder;
  std::error_code ec;
  // Climbs to the nearest existing folder; for "/m/a/b" with only "/m" present, "/m" is asked. A
  // relative name with no parent stops at itself, and the failing statfs below then gives the
  // default rules.
  while (!std::filesystem::is_directory(at, ec) && at.has_parent_path() && at.parent_path() != at)
    at = at.parent_path();
  struct statfs fs {};
  if (::statfs(at.c_str(), &fs) != 0) return {};
  unsigned long flags = 0;
  const int fd = ::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    int f = 0;
    // A file system without these flags leaves them 0.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &f) == 0) flags = static_cast<unsigned>(f);
    ::close(fd);
  }
  return RulesOfFileSystem(static_cast<long>(fs.f_type), flags);
}

std::string FileOps::SourceFingerprint(const std::string& path) const {
  return SourceFingerprintOf(path);
}

bool FileOps::MayTakeName(const std::string& path, const std::string& sourceFingerprint) const {
  struct stat st {};
  if (path.empty()) return false;
  // Nothing there, or a name that cannot be there (a folder that is a file,
  // a name too long): no one's file can be harmed, and a write would fail.
  if (::lstat(path.c_str(), &st) != 0) return true;
  return IsUnchangedOutputOf(path, sourceFingerprint);
}

std::unique_ptr<IWorkFile> FileOps::CreateWorkFile(const std::string& finalPath,
                                                   std::string& error) {
  const auto slash = finalPath.rfind('/');
  std::string folder = slash == std::string::npos ? "." : finalPath.substr(0, slash);
  // A path such as "/x.mp4" leaves an empty folder, which means the root.
  if (folder.empty()) folder = "/";
  const std::string_view ext =
      finalPath.size() >= SideThumbnailExtension.size() &&
              finalPath.substr(finalPath.size() - 4) == SideThumbnailExtension
          ? SideThumbnailExtension
          : OutputExtension;
  // The 32 characters leave room for the work file's own name. For example, a 980-character folder
  // gives 1012 ≥ 1000 and moves to the private folder.
  if (folder.size() + 32 >= EncoderPathLimit) {
    if (!shortFolder_) shortFolder_ = std::make_shared<PrivateFolder>();
    folder = shortFolder_->Path();
    if (folder.empty()) {
      error = "no private folder for a work file";
      return nullptr;
    }
  }
  return WorkFile::Create(folder, ext, &error);
}

PublishResult FileOps::Publish(IWorkFile& work, const std::string& finalPath,
                               const std::string& sourceFingerprint) {
  // Only work files made by this class can be published; any other IWorkFile fails.
  auto* own = dynamic_cast<WorkFile*>(&work);
  if (!own) return PublishResult{Publication::Failed, "not a work file"};
  return PublishWorkFile(*own, finalPath, sourceFingerprint);
}

void FileOps::RemoveStaleWorkFiles(const std::string& folder) {
  tarnick::RemoveStaleWorkFiles(folder);
}

FileIdentity FileOps::Identify(const std::string& path) const {
  return IdentifyFile(path);
}

std::unique_ptr<IFileIdentity> FileOps::AtOneMoment() const {
  return IdentityAtOneMoment();
}

}  // namespace tarnick
