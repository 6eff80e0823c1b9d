#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/CommandLine.h"
#include "engine/ConversionSettings.h"
#include "engine/FileIdentity.h"
#include "engine/PathStyle.h"

namespace tarnick {

// Why a pass was refused before any run.
enum class PassRefusal {
  LineTooLong,     // the conversion line would not fit the command buffer
  OutputIsSource,  // the output would replace the source itself
  NotRegularFile,  // the source is a pipe, device or socket
  NoSuchSource     // the source is gone
};

// What the batch asks of the file system.
class IFileOps : public IFileIdentity {
 public:
  virtual bool Exists(const std::string& path) const = 0;
  // The result is not needed; a file that cannot be deleted stays.
  virtual void Delete(const std::string& path) = 0;
  // Creates a folder with every missing parent. An empty name raises
  // Exception; false when it could not be created.
  virtual bool ForceDirectories(const std::string& path) = 0;
  // Size in bytes, also while another process writes the file, taken
  // without opening it; -1 when it is no regular file.
  virtual std::int64_t FileSize(const std::string& path) const = 0;
  // True when the file is a whole MP4: its top-level boxes, read by their
  // headers, end with the file and hold a "moov".
  virtual bool IsCompleteMp4(const std::string& path) const = 0;
  // True when the file is a JPEG of the side thumbnail's size (160x120),
  // as an earlier batch leaves it.
  virtual bool IsSideThumbnailImage(const std::string& path) const = 0;
  // Changes whenever the file is written, cut short or replaced (its
  // device, inode, size and times); empty when nothing is there. Taken
  // without opening the file.
  virtual std::string ChangeStamp(const std::string& path) const = 0;
};

// One pass of one file, as decided before any run.
struct PlannedPass {
  int FileIndex = 0;  // the source's position in the list
  int Pass = 1;
  int Passes = 1;
  std::string Source;
  std::string Output;
  // The side thumbnail this pass writes; empty for none.
  std::string SideThumbnail;
  // A side thumbnail left out: its name is a source of the batch or a file
  // that is no earlier thumbnail.
  std::string SkippedThumbnail;
  std::optional<PassRefusal> Refusal;

  // "a.avi -> a.mp4", the progress window's first line.
  std::string Label(PathStyle style) const;
};

// Every pass of a batch in the order they run. Output names are decided
// here once: a later, different source with the same name gets
// "name (2).mp4", no output is ever a source of the list, and the passes of
// one source share their output.
struct BatchPlan {
  ConversionSettings Settings;
  int FileCount = 0;  // the length of the source list
  // Where the preview thumbnail is written; empty when a source of the
  // batch bears its name (then no preview is made).
  std::string PreviewPath;
  std::vector<PlannedPass> Passes;
  // The output of each source of the list; empty for a folder entry, which
  // has nothing to convert.
  std::vector<std::string> Outputs;

  bool Empty() const { return FileCount == 0; }
};

struct EncoderRun;

// One run of a planned pass: the preview (written to the plan's
// PreviewPath), the side thumbnail or the conversion.
EncoderRun RunOf(const BatchPlan& plan, const PlannedPass& pass, EncoderRunKind kind);

BatchPlan MakeBatchPlan(const std::vector<std::string>& sources, const ConversionSettings& settings,
                        const std::string& scratchFolder, const IFileOps& files, PathStyle style);

// "name (n).mp4" for the n-th different source of a batch with one output
// name.
std::string NumberedOutputPath(std::string_view outputPath, int n);

}  // namespace tarnick
