/*
 * Feeds command line paths through the window's TakeSourcePath, with ListHost as a host that
 * collects the list instead of a window. ListHost remembers the kind of the last entry looked up,
 * which lets TakePaths tell a path naming nothing, a file path that added nothing and a named file
 * apart. The list is sorted only after every path is taken.
 */
#include "cli/Intake.h"

#include <iterator>

#include "engine/SourceIntake.h"
#include "engine/SourceOrder.h"
#include "platform/DirectoryListing.h"
#include "platform/SourceSearch.h"

namespace tarnick {
namespace {

class ListHost : public ISourceIntakeHost {
 public:
  EntryKind LookUpEntry(const std::string& path) override {
    auto entry = LookupEntry(path);
    last_ = !entry ? EntryKind::None : entry->IsDirectory ? EntryKind::Folder : EntryKind::File;
    return last_;
  }
  void SearchFolder(const std::string& folder) override {
    // Subfolders as sources could only fail: files alone go into the list.
    std::vector<std::string> files = FilesBelow(folder);
    list_.insert(list_.end(), std::make_move_iterator(files.begin()),
                 std::make_move_iterator(files.end()));
  }
  void AddSource(const std::string& path) override { list_.push_back(path); }
  int SourceCount() const override { return static_cast<int>(list_.size()); }
  void ShowSourcesPresent() override {}

  EntryKind Last() const { return last_; }
  void ResetLast() { last_ = EntryKind::None; }
  std::vector<std::string>& List() { return list_; }

 private:
  std::vector<std::string> list_;
  EntryKind last_ = EntryKind::None;
};

}  // namespace

IntakeResult TakePaths(const std::vector<std::string>& paths) {
  ListHost host;
  IntakeResult result;
  for (const std::string& path : paths) {
    // Reset for each path, so a path whose intake looks nothing up stays None and counts as
    // missing.
    host.ResetLast();
    const int before = host.SourceCount();
    // Afterwards the path is missing when it names nothing, or names a file yet added no source; a
    // file that added one puts that entry, as it stands in the list, into Named, while a folder
    // names nothing.
    TakeSourcePath(host, NativePathStyle, path);
    // "a.avi/" finds the file but names none.
    if (host.Last() == EntryKind::None ||
        (host.Last() == EntryKind::File && host.SourceCount() == before))
      result.Missing.push_back(path);
    else if (host.Last() == EntryKind::File)
      result.Named.insert(host.List().back());
  }
  result.Sources = std::move(host.List());
  // Named holds paths rather than places, so sorting leaves it valid.
  SortSourcePaths(result.Sources);
  return result;
}

std::string SkippedBecause(const std::string& path) {
  return NamesNoEntry(NativePathStyle, path) ? "not a file or folder to convert"
                                             : "no such file or folder";
}

}  // namespace tarnick
