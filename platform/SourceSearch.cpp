#include "platform/SourceSearch.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <utility>

#include "platform/FileIdentity.h"
#include "platform/Volumes.h"

namespace tarnick {
namespace {

std::string WithSeparator(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool IsDotEntry(const std::string& name) {
  return name == "." || name == "..";
}

}  // namespace

bool WalkFolder(const std::string& folder, const WalkOptions& options, const WalkEvents& events) {
  const std::string root = AbsolutePath(folder);
  // An empty text would otherwise list the current folder.
  if (root.empty()) return true;

  // Every folder is walked once, however many links lead to it: a link to
  // ".", to "..", or back up the tree ends there instead of looping.
  std::set<std::pair<std::uint64_t, std::uint64_t>> walked;
  const FileIdentity rootId = IdentifyFile(root);
  if (options.Recursive && rootId.Exists()) walked.emplace(rootId.Device, rootId.Inode);

  struct Pending {
    std::string Path;
    std::optional<DirectoryEntry> Entry;
  };
  std::deque<Pending> queue;
  // A root, or a path given with a trailing separator, names no entry.
  queue.push_back({root, events.Folder ? LookupEntry(root) : std::nullopt});

  while (!queue.empty()) {
    Pending current = std::move(queue.front());
    queue.pop_front();
    bool below = options.Recursive;
    if (events.Folder) {
      const WalkStep step = events.Folder(current.Path, current.Entry ? &*current.Entry : nullptr);
      if (step == WalkStep::Stop) return false;
      if (step == WalkStep::NotBelow) below = false;
    }
    if (!events.Entry && !below) continue;

    const std::string base = WithSeparator(current.Path);
    const std::string_view pattern = below ? std::string_view("*.*") : options.Pattern;
    std::vector<DirectoryEntry> entries = ListDirectory(base, pattern, options.Detail);
    if (below) {
      // A folder's own subfolders come before links to them, so a link to a
      // sibling does not take the sibling's place.
      std::vector<bool> fresh(entries.size());
      for (int links = 0; links < 2; ++links) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
          DirectoryEntry& e = entries[i];
          if (!e.IsDirectory || IsDotEntry(e.Name) || e.IsSymbolicLink != (links == 1)) continue;
          // Without details a plain folder's entry tells no device or inode.
          if (!e.LookedUp) {
            std::optional<DirectoryEntry> described = LookupEntry(base + e.Name);
            if (!described || !described->IsDirectory) continue;
            e = std::move(*described);
          }
          fresh[i] = walked.emplace(e.Device, e.Inode).second;
        }
      }
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!fresh[i]) continue;
        const DirectoryEntry& e = entries[i];
        std::string path = base + e.Name;
        // Links, and mounts below the start, never lead into the kernel's
        // file systems (/proc, /sys, /dev).
        if ((e.IsSymbolicLink || e.Device != rootId.Device) && OnPseudoFileSystem(path)) continue;
        queue.push_back({std::move(path), e});
      }
    }
    if (!events.Entry) continue;
    for (const DirectoryEntry& e : entries) {
      if (IsDotEntry(e.Name) || (below && !MatchesPattern(e.Name, options.Pattern))) continue;
      if (events.Entry(base + e.Name, e) == WalkStep::Stop) return false;
    }
  }
  return true;
}

std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  WalkEvents events;
  events.Entry = [&files](const std::string& path, const DirectoryEntry& entry) {
    if (!entry.IsDirectory) files.push_back(path);
    return WalkStep::Go;
  };
  WalkFolder(folder, WalkOptions{}, events);
  return files;
}

}  // namespace tarnick
