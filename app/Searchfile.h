#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tarnick {

struct DirectoryEntry;

// The description of one directory entry handed to the search events.
struct TSearchFileData {
  std::string LongName;
  std::int64_t Size = 0;
  bool IsDirectory = false;
  bool IsReadOnly = false;
  bool IsHidden = false;
  bool IsArchive = false;
};

TSearchFileData SearchFileDataFrom(const DirectoryEntry& entry);

class TSearchFile;
class TSearchDir;

// The flags are passed by reference; a handler may change them.
using TFindFileEvent = std::function<void(TSearchFile* Sender, const std::string& Name,
                                          const TSearchFileData& Data, bool& Continue)>;
using TSearchDirEvent =
    std::function<void(TSearchDir* Sender, const std::string& Name, const TSearchFileData& Data,
                       bool& IgnoreSubDir, bool& Continue)>;

// Reports the folders below BaseDir breadth first, BaseDir first, through
// the plain walk (platform/SourceSearch).
class TSearchDir {
 public:
  TSearchDir() = default;
  virtual ~TSearchDir() = default;
  TSearchDir(const TSearchDir&) = delete;
  TSearchDir& operator=(const TSearchDir&) = delete;

  const std::string& BaseDir() const { return FBaseDir; }
  void SetBaseDir(const std::string& value) { FBaseDir = value; }
  const TSearchDirEvent& OnFind() const { return FOnFind; }
  void SetOnFind(TSearchDirEvent value) { FOnFind = std::move(value); }
  bool Busy() const { return FBusy; }

  // True when the walk ran to its end; false when none was started (busy,
  // OnFind unset, BaseDir missing) or a handler stopped it.
  bool Search();

 protected:
  virtual void DoFind(const std::string& Name, const TSearchFileData& Data, bool& IgnoreSubDir,
                      bool& Continue);

 private:
  std::string FBaseDir;
  TSearchDirEvent FOnFind;
  bool FBusy = false;
};

// Reports every entry of Directory (and, when Recursive, of every folder
// below it) whose name matches SearchName, folder by folder in the walk's
// order, each as a full path: files and folders alike.
class TSearchFile {
 public:
  TSearchFile() = default;
  virtual ~TSearchFile() = default;
  TSearchFile(const TSearchFile&) = delete;
  TSearchFile& operator=(const TSearchFile&) = delete;

  const std::string& Directory() const { return FDirectory; }
  void SetDirectory(const std::string& value) { FDirectory = value; }
  bool Recursive() const { return FRecursive; }
  void SetRecursive(bool value) { FRecursive = value; }
  // Empty means "*.*".
  const std::string& SearchName() const { return FSearchName; }
  void SetSearchName(const std::string& value) { FSearchName = value; }
  const TFindFileEvent& OnFind() const { return FOnFind; }
  void SetOnFind(TFindFileEvent value) { FOnFind = std::move(value); }
  // True (the default): OnFind gets each entry's full data. False: only its
  // names and IsDirectory, IsArchive and IsHidden, as the folder itself
  // tells them (links still looked up, so a link to a folder is one). Saves
  // a look-up per file where the handler wants no more.
  bool Details() const { return FDetails; }
  void SetDetails(bool value) { FDetails = value; }
  bool Busy() const { return FBusy; }

  // True when the search ran to its end; false when none was started (busy,
  // OnFind unset) or a handler stopped it.
  bool Search();

 protected:
  virtual void DoFind(const std::string& Name, const TSearchFileData& Data, bool& Continue);

 private:
  std::string FDirectory;
  bool FRecursive = false;
  std::string FSearchName;
  bool FDetails = true;
  TFindFileEvent FOnFind;
  bool FBusy = false;
};

}  // namespace tarnick
