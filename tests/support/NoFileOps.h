#pragma once

// A file system of nothing: no file exists, no work file can be made. Fakes
// derive from it and override only what their test looks at.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/BatchPlan.h"

namespace tarnick::testsupport {

struct NoFileOps : IFileOps {
  bool Exists(const std::string&) const override { return false; }
  void Delete(const std::string&) override {}
  bool MakeFolders(const std::string&) override { return true; }
  std::int64_t FileSize(const std::string&) const override { return -1; }
  bool IsCompleteMp4(const std::string&) const override { return false; }
  bool MayTakeName(const std::string&, const std::string&) const override { return true; }
  std::unique_ptr<IWorkFile> CreateWorkFile(const std::string&, std::string& error) override {
    error = "not here";
    return nullptr;
  }
  PublishResult Publish(IWorkFile&, const std::string&, const std::string&) override { return {}; }
  void RemoveStaleWorkFiles(const std::string&) override {}
  FileIdentity Identify(const std::string&) const override { return {}; }
};

}  // namespace tarnick::testsupport
