#include "platform/FileIdentity.h"

#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnick {
namespace {

FileKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Folder;
  return FileKind::Other;
}

}  // namespace

std::string NormalisedAbsolutePath(const std::string& path) {
  // The listing's rule, without the trailing "/" that names a folder.
  std::string out = AbsolutePath(path.empty() ? "." : path);
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// A ".." step, which the kernel takes after following a link and the
// normalised form by the text, or a trailing "/", which the kernel holds
// to a folder: only then can the normalised form name something else.
bool SpelledApart(std::string_view path) {
  if (path.back() == '/') return true;
  for (std::size_t at = path.find(".."); at != std::string_view::npos; at = path.find("..", at + 1))
    if ((at == 0 || path[at - 1] == '/') && (at + 2 == path.size() || path[at + 2] == '/'))
      return true;
  return false;
}

std::string RealFolderOf(const std::string& folder) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

using Names = std::unordered_set<std::string>;

// Every name in `folder`, where a name is there only as these bytes: none
// for a file system that folds letter case (a look-up of "A.MP4" finds
// "a.mp4") or one not known not to. A folder that is not there holds
// nothing.
std::optional<Names> NamesIn(const std::string& folder) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) return Names();
    return std::nullopt;
  }
  const int fd = ::dirfd(dir.get());
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return std::nullopt;
  constexpr unsigned long casefold = 0x40000000;
  int flags = 0;
  const bool told = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (told && (static_cast<unsigned long>(flags) & casefold)) return std::nullopt;
  switch (fs.f_type) {
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC:
      // Both can fold case folder by folder, which the flags tell.
      if (!told) return std::nullopt;
      break;
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      break;
    default:
      return std::nullopt;
  }
  Names names;
  while (dirent* d = ::readdir(dir.get())) names.emplace(d->d_name);
  return names;
}

// What one moment's look-ups share, per folder.
struct FolderSeen {
  std::optional<std::string> Real;  // where its path leads; empty where it is not there
  bool Listed = false;
  std::optional<Names> Entries;  // see NamesIn
};

struct Moment {
  std::string CurrentFolder;  // empty when it could not be told
  std::unordered_map<std::string, FolderSeen> Folders;
};

FileIdentity Identify(const std::string& path, Moment* moment) {
  FileIdentity id;
  if (path.empty()) return id;
  id.Path = moment && path[0] != '/' && !moment->CurrentFolder.empty()
                ? NormalisedAbsolutePath(moment->CurrentFolder + "/" + path)
                : NormalisedAbsolutePath(path);
  const std::size_t slash = id.Path.rfind('/');
  const std::string folder = slash == 0 ? "/" : id.Path.substr(0, slash);
  const std::string name = id.Path.substr(slash + 1);
  const bool apart = SpelledApart(path);
  FolderSeen* seen = moment && id.Path != "/" ? &moment->Folders[folder] : nullptr;
  // A name its folder's listing does not hold is not there: no look-up.
  const bool unlisted = seen && !apart && seen->Entries && seen->Entries->count(name) == 0;
  struct stat st {};
  // A spelling the kernel cannot follow ("x/.." with no x) still names the
  // file its normalised form names: that is what an absolute path given
  // to the encoder would reach.
  if (!unlisted &&
      (::stat(path.c_str(), &st) == 0 || (apart && ::stat(id.Path.c_str(), &st) == 0))) {
    id.Kind = KindOf(st);
    id.Device = static_cast<std::uint64_t>(st.st_dev);
    id.Inode = static_cast<std::uint64_t>(st.st_ino);
    return id;
  }
  // Not there: its folder is listed once, at the first name it lacks (the
  // outputs' folder, not the sources').
  if (seen && !seen->Listed) {
    seen->Listed = true;
    seen->Entries = NamesIn(folder);
  }
  id.NoEntry = seen && !apart && seen->Entries && seen->Entries->count(name) == 0;
  // Not there yet: its folder, where that exists, is named by its real path,
  // so a folder reached through a link gives the same name.
  std::string real;
  if (!seen) {
    real = RealFolderOf(folder);
  } else {
    if (!seen->Real) seen->Real = RealFolderOf(folder);
    real = *seen->Real;
  }
  if (!real.empty() && id.Path != "/") id.Path = (real == "/" ? "" : real) + id.Path.substr(slash);
  return id;
}

// Look-ups of one moment: the current folder is asked once, each folder's
// real path once, and a folder that lacks a name is listed once.
class MomentFileIdentity : public IFileIdentity {
 public:
  MomentFileIdentity() { moment_.CurrentFolder = AbsolutePath("."); }
  FileIdentity Identify(const std::string& path) const override {
    return tarnick::Identify(path, &moment_);
  }

 private:
  mutable Moment moment_;
};

}  // namespace

FileIdentity IdentifyFile(const std::string& path) {
  return Identify(path, nullptr);
}

std::unique_ptr<IFileIdentity> IdentityAtOneMoment() {
  return std::make_unique<MomentFileIdentity>();
}

}  // namespace tarnick
