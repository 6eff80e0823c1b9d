/*
 * Runs directory walks and reports what they find through handlers: TSearchDir reports each folder
 * and TSearchFile each matching entry. Each search marks its object busy for its whole length, so
 * a second call made meanwhile, such as one from a handler, returns false. The handler's flags are
 * turned into the walk's next step, and the search returns whatever the walk returns.
 */
#include "app/Searchfile.h"

#include "platform/DirectoryListing.h"
#include "platform/SourceSearch.h"

namespace tarnick {

namespace {

// Clears a busy flag however the search ends, so that a handler's error
// leaves the object usable.
class BusyGuard {
 public:
  // Sets the flag on entry and clears it in the destructor, so the flag is cleared even when a
  // handler throws.
  explicit BusyGuard(bool& flag) : FFlag(flag) { FFlag = true; }
  ~BusyGuard() { FFlag = false; }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;

 private:
  bool& FFlag;
};

}  // namespace

TSearchFileData SearchFileDataFrom(const DirectoryEntry& entry) {
  TSearchFileData d;
  d.LongName = entry.Name;
  d.Size = entry.Size;
  d.IsDirectory = entry.IsDirectory;
  d.IsReadOnly = entry.IsReadOnly;
  d.IsHidden = entry.IsHidden;
  d.IsArchive = entry.IsArchive;
  return d;
}

// ---------------------------------------------------------------- TSearchDir

void TSearchDir::DoFind(const std::string& Name, const TSearchFileData& Data, bool& IgnoreSubDir,
                        bool& Continue) {
  if (FOnFind) FOnFind(this, Name, Data, IgnoreSubDir, Continue);
}

bool TSearchDir::Search() {
  if (FBusy || !FOnFind) return false;
  // Checked before the busy flag is set, so a missing BaseDir returns false without walking;
  // TSearchFile makes no such check.
  if (!PathExists(AbsolutePath(FBaseDir))) return false;
  BusyGuard busy(FBusy);
  WalkEvents events;
  events.Folder = [this](const std::string& path, const DirectoryEntry* entry) {
    bool IgnoreSubDir = false;
    bool Continue = true;
    // Where the walk gives no entry, the handler gets default data: empty name, size 0, every flag
    // false.
    DoFind(path, entry ? SearchFileDataFrom(*entry) : TSearchFileData{}, IgnoreSubDir, Continue);
    // A stop takes precedence over IgnoreSubDir when a handler sets both.
    if (!Continue) return WalkStep::Stop;
    return IgnoreSubDir ? WalkStep::NotBelow : WalkStep::Go;
  };
  return WalkFolder(FBaseDir, WalkOptions{}, events);
}

// --------------------------------------------------------------- TSearchFile

void TSearchFile::DoFind(const std::string& Name, const TSearchFileData& Data, bool& Continue) {
  if (FOnFind) FOnFind(this, Name, Data, Continue);
}

bool TSearchFile::Search() {
  if (FBusy || !FOnFind) return false;
  BusyGuard busy(FBusy);
  WalkOptions options;
  options.Recursive = FRecursive;
  options.Pattern = FSearchName.empty() ? std::string("*.*") : FSearchName;
  options.Detail = FDetails ? EntryDetail::Full : EntryDetail::KindOnly;
  WalkEvents events;
  events.Entry = [this](const std::string& path, const DirectoryEntry& entry) {
    bool Continue = true;
    DoFind(path, SearchFileDataFrom(entry), Continue);
    return Continue ? WalkStep::Go : WalkStep::Stop;
  };
  return WalkFolder(FDirectory, options, events);
}

}  // namespace tarnick
