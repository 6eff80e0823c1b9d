#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnick {

// One directory entry as the folder listing reports it.
struct DirectoryEntry {
  std::string Name;
  std::int64_t Size = 0;     // bytes; 0 for folders
  bool IsDirectory = false;  // a folder, or a symbolic link to one
  bool IsSymbolicLink = false;
  bool IsReadOnly = false;  // the owner may not write it
  bool IsHidden = false;    // the name starts with "."
  bool IsArchive = false;   // a regular file
  // Size, read-only, device and inode are known: the entry was looked up.
  bool LookedUp = false;
  // Which file it is (of the link's target for a link), so that a walk can
  // tell a folder it has been in already.
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
};

// True when `name` matches `pattern`. "*.*" (and "*") match every name, a
// name without a dot too; otherwise "*" stands for any run of characters and
// "?" for one character, and ASCII letters match without regard to case.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// How much of an entry a listing finds out.
enum class EntryDetail {
  Full,  // everything: one look-up per entry
  // The name and what the folder itself says it is: IsDirectory, IsArchive
  // and IsHidden; size, read-only, device and inode are left empty.
  // Links, and entries of a file system that does not tell, are still
  // looked up, so a link to a folder is a folder.
  KindOnly,
};

// The entries of one folder whose names match `pattern`, sorted by name
// (byte order), "." and ".." included when they match. A folder that cannot
// be listed gives no entries. A symbolic link is described by what it
// points at (a dangling one as the link itself).
std::vector<DirectoryEntry> ListDirectory(const std::string& folder, std::string_view pattern,
                                          EntryDetail detail = EntryDetail::Full);

// Looks one path up as an entry of its folder. Nothing is found for a path
// ending in a separator or for the root, as such a path names no entry of
// its own.
std::optional<DirectoryEntry> LookupEntry(const std::string& path);

// True when something exists at `path` (a folder, a file, a link target).
bool PathExists(const std::string& path);

// `path` made absolute against the current folder, with "." and ".." parts
// and doubled separators taken out by text; a trailing separator is kept.
// The empty path stays empty.
std::string AbsolutePath(const std::string& path);

}  // namespace tarnick
