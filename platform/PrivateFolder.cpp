/*
 * Makes a locked, marked temporary folder for each PrivateFolder and sweeps away folders of the
 * same name pattern that no process holds. The constructor sweeps once per process, creates a
 * folder with mkdtemp, keeps an exclusive flock on its directory descriptor while it lives and
 * drops a marker file in it. The sweep takes only the user's own folders that carry the marker and
 * whose lock it gets without waiting. The destructor removes the tree and then closes the
 * descriptor, which releases the lock.
 */
#include "platform/PrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string_view>

#include <QDir>

namespace tarnick {
namespace {

constexpr std::string_view Prefix = "tarnick-";
// Inside each such folder, so that a folder of the user's that happens to
// match the name is never taken for one.
constexpr const char* Marker = ".tarnick-private";

bool IsPrivateFolderName(std::string_view name) {
  // A name is the prefix plus exactly six letters or digits, the part mkdtemp fills in.
  if (name.size() != Prefix.size() + 6 || name.substr(0, Prefix.size()) != Prefix) return false;
  for (char c : name.substr(Prefix.size()))
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

void ForEachUnheld(const std::string& folder, const std::function<bool(std::string_view)>& matches,
                   int openFlags, const std::function<bool(int, const struct stat&)>& accept,
                   const std::function<void(const std::string&)>& take) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  while (const dirent* entry = ::readdir(dir)) {
    if (!matches(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = ::open(path.c_str(), openFlags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {
    }, named{};
    // A running program holds the lock of what it made.
    if (::fstat(fd, &held) == 0 && accept(fd, held) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
      take(path);
    ::close(fd);
  }
}

void RemoveStalePrivateFolders(const std::string& parent) {
  ForEachUnheld(
      parent, IsPrivateFolderName, O_RDONLY | O_DIRECTORY,
      [](int fd, const struct stat& st) {
        // Only the user's own folders of this kind.
        struct stat marker {};
        return st.st_uid == ::getuid() &&
               ::fstatat(fd, Marker, &marker, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(marker.st_mode);
      },
      [](const std::string& path) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      });
}

PrivateFolder::PrivateFolder() {
  const std::string parent = QDir::tempPath().toStdString();
  static std::atomic<bool> swept{false};
  // exchange lets only the first constructor in the process sweep, even across threads.
  if (!swept.exchange(true)) RemoveStalePrivateFolders(parent);
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string name = parent + "/" + std::string(Prefix) + "XXXXXX";
    if (!::mkdtemp(name.data())) return;
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // Another program's clean-up may have taken it before the lock.
    if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
      const int marker = ::openat(fd, Marker, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (marker >= 0) ::close(marker);
      path_ = name;
      fd_ = fd;
      return;
    }
    if (fd >= 0) ::close(fd);
  }
}

PrivateFolder::~PrivateFolder() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarnick
