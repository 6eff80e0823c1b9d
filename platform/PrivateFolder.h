#pragma once

#include <string>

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

}  // namespace tarnick
