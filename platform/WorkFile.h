#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/BatchPlan.h"

namespace tarnick {

// A file a run writes before it bears its final name: created exclusively
// with a name of its own and locked while this handle lives, so another
// program's clean-up never takes it. Unless published, it goes with the
// handle.
class WorkFile : public IWorkFile {
 public:
  // In `folder`, ending with `extension` (".mp4"): the encoder picks the
  // format by it. Null when it could not be made; `error` says why.
  static std::unique_ptr<WorkFile> Create(const std::string& folder, std::string_view extension,
                                          std::string* error = nullptr);
  ~WorkFile() override;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  const std::string& Path() const override { return path_; }
  // The file the program made and holds open, whatever its name leads to.
  int Descriptor() const override { return fd_; }
  std::string Contents() const override;
  // The file now bears another name (or is gone): the handle leaves it.
  void Release() { path_.clear(); }

 private:
  WorkFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_ = -1;
};

// True for a name a work file is given: ".tarnick-" six letters or digits
// and ".mp4" or ".jpg".
bool IsWorkFileName(std::string_view name);

// Removes the work files in `folder` that no running program holds (left by
// a program that was killed or lost its power). Anything else stays.
void RemoveStaleWorkFiles(const std::string& folder);

// Seals the mark of `work` and gives it the name `finalPath`. A missing
// name is taken without ever replacing what appears there meanwhile; an
// existing one only when it is an unchanged output of the same source
// (IsUnchangedOutputOf). A link there is replaced, never written through.
// A JPEG gets the mark here (the encoder cannot write it).
PublishResult PublishWorkFile(WorkFile& work, const std::string& finalPath,
                              const std::string& sourceFingerprint);

// Writes the digest into the unsealed mark of the open file (OutputMark.h).
// True also when there is no mark to seal; false when it could not be
// written (errno says why).
bool SealOutputMark(int fd);

// True when the regular file at `path` (links followed) carries a sealed
// mark naming this source and its bytes still give the digest sealed in it.
bool IsUnchangedOutputOf(const std::string& path, const std::string& sourceFingerprint);

// The fingerprint of a source's content (OutputMark.h); empty when it
// cannot be read.
std::string SourceFingerprintOf(const std::string& path);

// True when the regular file at `path` (links followed) is an MP4 or a
// JPEG that carries the program's mark, of any version.
bool CarriesProgramMark(const std::string& path);

// True when users other than this one may remove and make names in
// `folder` (others may write it, or a group with other members, and it is
// not sticky): one of them could put a link where a work file was.
bool OthersMayRenameIn(const std::string& folder);

// `jpeg` with the output mark of the source as a comment segment after its
// application segments; unchanged when it is no JPEG.
std::string WithOutputMark(std::string jpeg, const std::string& sourceFingerprint);

}  // namespace tarnick
