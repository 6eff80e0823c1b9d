#pragma once

// A fresh folder in the temporary folder for one test, removed with all it
// holds when the object goes. Removed by bytes: a name that is no UTF-8 (a
// test of such names makes them) does not keep it, as it keeps a
// QTemporaryDir.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace tarnick::testsupport {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "tarnick-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when none could be made.
  const std::string& Path() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace tarnick::testsupport
