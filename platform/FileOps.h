#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/BatchPlan.h"

namespace tarnick {

class PrivateFolder;

// The naming rules of a file system of this type (statfs's f_type) and a
// folder with these attributes (FS_IOC_GETFLAGS).
NameRules RulesOfFileSystem(long type, unsigned long folderFlags);

// File operations on the local file system.
class FileOps : public IFileOps {
 public:
  bool Exists(const std::string& path) const override;
  void Delete(const std::string& path) override;
  bool MakeFolders(const std::string& path) override;
  std::int64_t FileSize(const std::string& path) const override;
  bool IsCompleteMp4(const std::string& path) const override;
  std::optional<double> Mp4Seconds(const std::string& path) const override;
  bool Mp4HoldsVideo(const std::string& path) const override;
  std::string SourceFingerprint(const std::string& path) const override;
  NameRules NameRulesOf(const std::string& folder) const override;
  bool MayTakeName(const std::string& path, const std::string& sourceFingerprint) const override;
  std::unique_ptr<IWorkFile> CreateWorkFile(const std::string& finalPath,
                                            std::string& error) override;
  PublishResult Publish(IWorkFile& work, const std::string& finalPath,
                        const std::string& sourceFingerprint) override;
  void RemoveStaleWorkFiles(const std::string& folder) override;
  FileIdentity Identify(const std::string& path) const override;
  std::unique_ptr<IFileIdentity> AtOneMoment() const override;

  // A path the encoder takes whole (its picture writer cuts longer names).
  static constexpr std::size_t EncoderPathLimit = 1000;

 private:
  // Work files whose path beside the output would be too long.
  std::shared_ptr<PrivateFolder> shortFolder_;
};

// Size in bytes of a file that another process may still be writing, taken
// with stat (a pipe is never opened); -1 when it is no regular file.
std::int64_t FileSizeOf(const std::string& path);

// True when the top-level boxes of the regular file `path`, read by their
// headers only, follow each other to its end and one of them is "moov".
bool IsCompleteMp4File(const std::string& path);

// The duration in the movie header ("mvhd" in "moov") of an MP4 file.
std::optional<double> Mp4FileSeconds(const std::string& path);

// True when one of the MP4's tracks is a video track (its handler "vide").
bool Mp4FileHoldsVideo(const std::string& path);

}  // namespace tarnick
