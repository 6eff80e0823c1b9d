#pragma once

#include <set>
#include <string>
#include <vector>

namespace tarnick {

struct IntakeResult {
  std::vector<std::string> Sources;  // the source list, sorted
  // Paths that named no entry (nothing there, or "/"), in the order given.
  std::vector<std::string> Missing;
  // Sources named as files (not found in a folder), as they are in Sources.
  std::set<std::string> Named;
};

// Takes every path as a drop or a window argument is taken: a file as
// written, a folder expanded through the recursive search, a path naming no
// entry skipped. The list is then sorted by the window's own order
// (SortSourcePaths).
IntakeResult TakePaths(const std::vector<std::string>& paths);

// Why a path of Missing was skipped: "no such file or folder", or for "/"
// (which names no entry, as in the window) "not a file or folder to convert".
std::string SkippedBecause(const std::string& path);

}  // namespace tarnick
