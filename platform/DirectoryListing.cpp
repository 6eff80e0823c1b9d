/*
 * Lists one folder's entries with readdir, keeps those whose names pass MatchesPattern, and
 * describes each from the directory's own type field when that is enough, otherwise with statx
 * through Describe. The entries are then sorted by name. LookupEntry uses the same Describe on a
 * single path. PathExists and AbsolutePath work on paths alone, the latter normalizing by text
 * without resolving links.
 */
#include "platform/DirectoryListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace tarnick {

namespace {

// Only ASCII a to z are folded; bytes of multibyte UTF-8 characters compare unchanged.
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Length of the UTF-8 character starting at `pos` (1 for a stray byte), so
// that "?" stands for a whole character.
std::size_t CharLength(std::string_view s, std::size_t pos) {
  unsigned char c = static_cast<unsigned char>(s[pos]);
  std::size_t n = 1;
  // Lead bytes F0 to F4 start four bytes, E0 to EF three, C2 to DF two; ASCII, continuation bytes,
  // C0, C1 and F5 and up count as one. "é" (C3 A9) gives 2.
  if (c >= 0xF0 && c <= 0xF4)
    n = 4;
  else if (c >= 0xE0)
    n = (c <= 0xEF) ? 3 : 1;
  else if (c >= 0xC2)
    n = 2;
  // A truncated or broken sequence counts as one byte, so callers always advance and never step
  // past the end.
  if (pos + n > s.size()) return 1;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 1;
  return n;
}

DirectoryEntry EntryFromStat(std::string name, const struct statx& st, bool isLink) {
  DirectoryEntry e;
  // Worked out before `name` is moved away below.
  e.IsHidden = !name.empty() && name[0] == '.';
  e.Name = std::move(name);
  e.IsSymbolicLink = isLink;
  e.IsDirectory = S_ISDIR(st.stx_mode);
  e.IsArchive = S_ISREG(st.stx_mode);
  // Looks only at the owner's write bit, not at group, others or actual access.
  e.IsReadOnly = (st.stx_mode & S_IWUSR) == 0;
  e.LookedUp = true;
  e.Device = makedev(st.stx_dev_major, st.stx_dev_minor);
  e.Inode = st.stx_ino;
  e.Size = e.IsDirectory ? 0 : static_cast<std::int64_t>(st.stx_size);
  return e;
}

constexpr unsigned StatMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE;

// Describes `path` (relative to `dirfd`): what a link points at, or the
// link itself when it dangles.
std::optional<DirectoryEntry> Describe(int dirfd, const char* path, std::string name) {
  struct statx self {};
  // The first look-up does not follow links; failure, such as an entry removed meanwhile, gives
  // nothing.
  if (statx(dirfd, path, AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT, StatMask, &self) != 0)
    return std::nullopt;
  if (!S_ISLNK(self.stx_mode)) return EntryFromStat(std::move(name), self, false);
  struct statx target {};
  // Following the link: success describes the target but keeps IsSymbolicLink; failure, a dangling
  // link, falls back to the link's own data.
  if (statx(dirfd, path, AT_STATX_SYNC_AS_STAT, StatMask, &target) == 0)
    return EntryFromStat(std::move(name), target, true);
  return EntryFromStat(std::move(name), self, true);
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Greedy glob with one back-track point per "*".
  std::size_t n = 0, p = 0;
  // starP is the last '*' seen and starN the name position that star's match currently ends at.
  std::size_t starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
      continue;
    }
    if (p < pattern.size() && pattern[p] == '?') {
      // '?' takes a whole UTF-8 character, so "?" matches "é".
      n += CharLength(name, n);
      ++p;
      continue;
    }
    if (p < pattern.size() && FoldAscii(static_cast<unsigned char>(pattern[p])) ==
                                  FoldAscii(static_cast<unsigned char>(name[n]))) {
      ++n;
      ++p;
      continue;
    }
    // On a mismatch the last star absorbs one more character and matching resumes after it. Name
    // "ab.txt" with "*.txt": the star absorbs "a", then "b", and ".txt" then matches to the end.
    if (starP == std::string_view::npos) return false;
    p = starP + 1;
    starN += CharLength(name, starN);
    n = starN;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

std::vector<DirectoryEntry> List(const std::string& folder, std::string_view pattern,
                                 EntryDetail detail) {
  std::vector<DirectoryEntry> out;
  if (folder.empty()) return out;
  std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
  if (!dir) return out;
  // Look-ups go relative to the open folder, so names are never joined to the folder path.
  int fd = dirfd(dir.get());
  while (dirent* d = readdir(dir.get())) {
    const std::string_view name = d->d_name;
    const bool dots = name == "." || name == "..";
    // The directory itself says what the entry is, and it is not a link.
    const bool known = d->d_type != DT_LNK && d->d_type != DT_UNKNOWN;
    // Filtered before any look-up, so skipped names cost no statx.
    if (!MatchesPattern(name, pattern)) continue;
    // "." and ".." are never looked up: they are reported as hidden folders only.
    if (dots) {
      DirectoryEntry e;
      e.Name = name;
      e.IsDirectory = true;
      e.IsHidden = true;
      out.push_back(std::move(e));
      continue;
    }
    // With a known type, KindOnly skips the look-up and LookedUp stays false.
    if (known && detail == EntryDetail::KindOnly) {
      DirectoryEntry& e = out.emplace_back();
      e.Name = name;
      e.IsHidden = name[0] == '.';
      e.IsDirectory = d->d_type == DT_DIR;
      e.IsArchive = d->d_type == DT_REG;
      continue;
    }
    // An entry removed between the read and the look-up is simply left out.
    auto e = Describe(fd, d->d_name, std::string(name));
    if (e) out.push_back(std::move(*e));
  }
  // Sorted through their places, so the entries themselves move once.
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // std::string comparison orders bytes as unsigned, giving the byte order the header promises.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return out[a].Name < out[b].Name; });
  std::vector<DirectoryEntry> sorted;
  sorted.reserve(out.size());
  for (std::size_t i : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& folder, std::string_view pattern,
                                          EntryDetail detail) {
  return List(folder, pattern, detail);
}

std::optional<DirectoryEntry> LookupEntry(const std::string& path) {
  // "/" ends with a separator, so the root also gives nothing.
  if (path.empty() || path.back() == '/') return std::nullopt;
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // AT_FDCWD makes a relative path resolve against the current folder.
  return Describe(AT_FDCWD, path.c_str(), name);
}

bool PathExists(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  // lstat after a failed stat makes a dangling link count as existing.
  return stat(path.c_str(), &st) == 0 || lstat(path.c_str(), &st) == 0;
}

namespace {

// Absolute, and no part empty (but a trailing one), "." or "..": already
// its own normal form, which most paths of a listing are.
bool IsNormalAbsolute(std::string_view path) {
  // "/a/b/" and "/" pass; "/a//b", "/a/./b" and "a/b" do not.
  if (path.empty() || path[0] != '/') return false;
  for (std::size_t i = 1; i < path.size();) {
    const std::size_t end = std::min(path.find('/', i), path.size());
    const std::string_view part = path.substr(i, end - i);
    if ((part.empty() && end != path.size()) || part == "." || part == "..") return false;
    i = end + 1;
  }
  return true;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
  if (path.empty() || IsNormalAbsolute(path)) return path;
  std::string full;
  if (path[0] == '/') {
    full = path;
  } else {
    std::string cwd;
    std::size_t size = 256;
    // The buffer starts at 256 bytes and doubles while getcwd reports ERANGE; any other error
    // returns `path` as given.
    for (;;) {
      cwd.resize(size);
      if (getcwd(cwd.data(), size)) break;
      if (errno != ERANGE) return path;
      size *= 2;
    }
    cwd.resize(cwd.find('\0'));
    full = cwd + "/" + path;
  }
  // Noted before splitting drops empty parts; the size check keeps "/" from becoming "//".
  bool trailing = full.size() > 1 && full.back() == '/';
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < full.size()) {
    std::size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    std::string part = full.substr(i, j - i);
    // ".." drops the last part and is dropped itself at the root: "/a/b/../c/./" gives "/a/c/",
    // "/.." gives "/".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  // With no parts left the result is "/" with no trailing separator added.
  if (out.empty()) return "/";
  if (trailing) out += '/';
  return out;
}

}  // namespace tarnick
