#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// A private folder for the files a target writes, made on first use and
// removed with all it holds when the run ends: no fixed names in a shared
// folder, nothing left behind.
inline std::string ScratchFile(const std::string& name) {
  static std::string folder;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarnick-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
  }
  return folder + "/" + name;
}
