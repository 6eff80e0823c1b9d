#pragma once

#include <functional>
#include <string>
#include <string_view>

struct stat;

namespace tarnick {

// A folder of one's own in the temporary folder ("tarnick-XXXXXX", for the
// user alone), locked while it lives and removed with everything in it when
// it goes. The first one of a program also removes the folders of this kind
// that no running program holds (left by a kill or a power cut).
class PrivateFolder {
 public:
  PrivateFolder();
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

// Removes the private folders in `parent` that no running program holds.
void RemoveStalePrivateFolders(const std::string& parent);

// Calls `take` with the path of each entry of `folder` whose name `matches`
// and that no running program holds: opened with `openFlags` and never
// through a link, accepted by `accept` (the open descriptor and its
// status), locked here without waiting, and still the same file under its
// name. The lock is held during the call.
void ForEachUnheld(const std::string& folder, const std::function<bool(std::string_view)>& matches,
                   int openFlags, const std::function<bool(int, const struct stat&)>& accept,
                   const std::function<void(const std::string&)>& take);

}  // namespace tarnick
