#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/DirectoryListing.h"

namespace tarnick {

// What a handler of the walk answers.
enum class WalkStep {
  Go,
  NotBelow,  // a folder: its own entries are still listed, its subfolders not walked
  Stop,
};

struct WalkOptions {
  bool Recursive = true;  // also every folder below the start folder
  // Which entries are reported; folders are walked whatever their names.
  std::string Pattern = "*.*";
  EntryDetail Detail = EntryDetail::KindOnly;
};

struct WalkEvents {
  // Each folder before its entries are listed, the start folder first,
  // with its entry (none for a start folder given as "dir/" or "/").
  std::function<WalkStep(const std::string& path, const DirectoryEntry* entry)> Folder;
  // Each matching entry of a listed folder, files and subfolders alike;
  // NotBelow counts as Go.
  std::function<WalkStep(const std::string& path, const DirectoryEntry& entry)> Entry;
};

// Walks `folder` (made absolute against the current folder) and, when
// recursive, every folder below it, breadth first: the start folder, its
// subfolders in name order, then theirs, level by level; entries in name
// order, "." and ".." never, each as a full path. Links to folders are
// walked into; each folder is walked once, by device and inode (a folder's
// own subfolders before links to them), so no link loops. A link, or a mount
// below the start, that leads onto the kernel's file systems (/proc, /sys,
// /dev) is reported but never walked. A folder that cannot be listed gives
// nothing. False only when a handler stopped the walk.
bool WalkFolder(const std::string& folder, const WalkOptions& options, const WalkEvents& events);

// Every entry at any depth below `folder` that is not a folder, as full
// paths in the walk's order. One look-up per subfolder, none per file.
std::vector<std::string> FilesBelow(const std::string& folder);

}  // namespace tarnick
