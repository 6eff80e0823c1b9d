/*
 * Test helpers that run the command-line program in-process against a throwaway program folder. A
 * ScratchDir holds the folder and its files, and InstallFakeEncoder fills it with encoder
 * programs. RunIn runs RunCli with that folder, collects stdout, stderr and the exit code in a
 * CliRun, and Lines splits the captured text for comparison.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliApp.h"

namespace tarnick::test {

// A scratch folder removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::random_device rd;
    // Two random draws joined make the name, so tests running in the same temp folder do not share
    // or clear each other's folders.
    path_ = std::filesystem::temp_directory_path() /
            ("tarnick-cli-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time when it died, so copying is forbidden.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // An empty name gives the folder itself.
  std::string Path(const std::string& name = "") const {
    return name.empty() ? path_.string() : (path_ / name).string();
  }
  std::string Write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = path_ / name;
    // Parents are made first, so nested names such as "videos/clip one.avi" can be written in one
    // call.
    std::filesystem::create_directories(p.parent_path());
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

inline const char* TestPresets =
    "\"First One\",mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps\n"
    "Second,mp4,480x272,LIBX264,30fps,768kbps,AAC,48000Hz,128kbps\n"
    "Third,mp4,368x208,MPEG4,24fps,256kbps,AAC,41000Hz,64kbps\n"
    "Fourth,mp4,160x120,XVID,12fps,128kbps,AAC,24000Hz,32kbps\n";

// The program run in-process with a program folder of its own.
struct CliRun {
  // Stays -1 until RunCli returns.
  int Code = -1;
  std::string Out;
  std::string Err;
};

// The fake encoder, and its probe under ffprobe's name, in a program folder.
inline void InstallFakeEncoder(const std::string& folder) {
  // Both names get a copy of the same built test binary; copy_file with default options throws if
  // the target already exists, so each folder can be filled only once.
  for (const char* name : {"ffmpeg", "ffprobe"})
    std::filesystem::copy_file(std::string(TARNICK_TEST_BIN_DIR) + "/ffmpeg",
                               std::filesystem::path(folder) / name);
}

inline CliRun RunIn(const std::string& programFolder, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  CliEnvironment env{PortablePlaces(programFolder), out, err, false};
  CliRun r;
  r.Code = RunCli(args, env);
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline splits on '\n' only, so a final newline adds no empty line, a '\r' stays in its line,
  // and empty text gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace tarnick::test
