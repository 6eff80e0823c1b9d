#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/BatchJob.h"
#include "platform/EncoderRunner.h"
#include "platform/FileOps.h"

namespace tarnick {

// A runner that runs nothing: every run is handed to `record` with the line
// the real runner would start, and ends well from the event loop. Sources
// are looked into for real, so the runs are those of a real batch.
class RecordingRunner : public IEncoderRunner {
 public:
  using Record = std::function<void(const EncoderRun& run, const std::vector<std::string>& line)>;

  RecordingRunner(std::string encoderFolder, bool reportProgress, Record record);
  ~RecordingRunner() override;

  std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks callbacks) override;
  std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                         std::function<void(const SourceProbe&)> done) override;
  std::string EncoderSearchText() const override;

 private:
  EncoderRunner real_;
  bool reportProgress_;
  Record record_;
};

// The file system as a batch sees it, with nothing written: folders that
// could be made count as made, work files are the outputs' own names (the
// lines show where each output goes) and are taken as whole and published.
class DryFileOps : public IFileOps {
 public:
  FileIdentity Identify(const std::string& path) const override;
  std::unique_ptr<IFileIdentity> AtOneMoment() const override { return real_.AtOneMoment(); }
  bool Exists(const std::string& path) const override;
  void Delete(const std::string& path) override;
  bool MakeFolders(const std::string& path) override;
  std::int64_t FileSize(const std::string& path) const override;
  bool IsCompleteMp4(const std::string& path) const override;
  std::string SourceFingerprint(const std::string& path) const override;
  bool MayTakeName(const std::string& path, const std::string& sourceFingerprint) const override;
  std::unique_ptr<IWorkFile> CreateWorkFile(const std::string& finalPath,
                                            std::string& error) override;
  PublishResult Publish(IWorkFile& work, const std::string& finalPath,
                        const std::string& sourceFingerprint) override;
  void RemoveStaleWorkFiles(const std::string&) override {}

 private:
  FileOps real_;
  std::set<std::string> made_;
};

}  // namespace tarnick
