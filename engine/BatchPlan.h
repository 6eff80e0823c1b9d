#pragma once

#include <cstdint>
#include <memory>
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
  NoSuchSource,    // the source is gone
  NoVideo          // no moving picture: sound only, a still picture, a text
};

// A private file a run writes before it is given its final name. Dropping
// the handle of a file that was not published removes it.
class IWorkFile {
 public:
  virtual ~IWorkFile() = default;
  virtual const std::string& Path() const = 0;
  // The file itself, held open, whatever its name leads to by now; -1 when
  // it is not held.
  virtual int Descriptor() const { return -1; }
  // A name that reads the file itself (what the encoder wrote), even when
  // its own name leads elsewhere by now.
  virtual std::string Contents() const { return Path(); }
};

enum class Publication {
  Published,
  NameTaken,  // a file without the program's mark appeared at the name
  Failed
};

struct PublishResult {
  Publication Result = Publication::Failed;
  std::string Error;  // the system's words when it failed
};

// How a folder's file system names files: FAT (the Memory Stick) compares
// names without letter case and forbids some characters; every file system
// has a longest name.
struct NameRules {
  bool CaseInsensitive = false;
  bool FatCharacters = false;  // : ? * " < > | \ and control characters
  std::size_t MaxNameBytes = 255;
  bool operator==(const NameRules&) const = default;
};

// What the batch asks of the file system.
class IFileOps : public IFileIdentity {
 public:
  // The rules of the file system that holds `folder` (or would, once made).
  virtual NameRules NameRulesOf(const std::string& /*folder*/) const { return {}; }
  virtual bool Exists(const std::string& path) const = 0;
  // The result is not needed; a file that cannot be deleted stays.
  virtual void Delete(const std::string& path) = 0;
  // Creates a folder with every missing parent. An empty name raises
  // Exception; false when it could not be created.
  virtual bool MakeFolders(const std::string& path) = 0;
  // Size in bytes, also while another process writes the file, taken
  // without opening it; -1 when it is no regular file.
  virtual std::int64_t FileSize(const std::string& path) const = 0;
  // True when the file is a whole MP4: its top-level boxes, read by their
  // headers, end with the file and hold a "moov".
  virtual bool IsCompleteMp4(const std::string& path) const = 0;
  // Whether a whole MP4 holds a video track; a sound-only file is no
  // conversion for the PSP's video player.
  virtual bool Mp4HoldsVideo(const std::string& /*path*/) const { return true; }
  // How long a whole MP4 plays, from its movie header; nullopt when that
  // cannot be told.
  virtual std::optional<double> Mp4Seconds(const std::string& /*path*/) const {
    return std::nullopt;
  }
  // What tells a source's content apart (OutputMark.h): the same bytes
  // give the same fingerprint wherever they lie; empty when unreadable.
  virtual std::string SourceFingerprint(const std::string& /*path*/) const { return {}; }
  // True when a new output of the source with this fingerprint may take
  // this name: nothing stands there, not even a link, or an unchanged
  // output this program made of that source (its sealed mark says so, also
  // through a link). Nothing else is ever replaced. With no fingerprint:
  // whether nothing stands there.
  virtual bool MayTakeName(const std::string& path, const std::string& sourceFingerprint) const = 0;
  // A new private file the runs write in place of `finalPath` (beside it,
  // or in a short private folder when its path is too long for the
  // encoder); null when none could be made, with the reason in `error`.
  virtual std::unique_ptr<IWorkFile> CreateWorkFile(const std::string& finalPath,
                                                    std::string& error) = 0;
  // Seals the work file's mark and gives it its final name (see
  // MayTakeName).
  virtual PublishResult Publish(IWorkFile& work, const std::string& finalPath,
                                const std::string& sourceFingerprint) = 0;
  // Removes work files in `folder` left by programs that no longer run.
  virtual void RemoveStaleWorkFiles(const std::string& folder) = 0;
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
  std::optional<PassRefusal> Refusal;

  // "a.avi -> a.mp4", the progress window's first line.
  std::string Label(PathStyle style) const;
};

// Every pass of a batch in the order they run. Output names are decided
// here once: a later, different source with the same name gets
// "name (2).mp4", no output is ever a source of the list, and the passes of
// one source share their output. A name where a file stands that the
// program did not make (no mark), at the output or at its side thumbnail,
// is passed over for the next number: "name (2).mp4" and "name (2).jpg".
struct BatchPlan {
  ConversionSettings Settings;
  PathStyle Style = PathStyle::Posix;  // of every path in it
  int FileCount = 0;                   // the length of the source list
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

// An output path made to follow a folder's rules, numbered when n >= 2
// ("name (n).mp4", for the n-th different source with one output name):
// FAT's forbidden characters become '_' and its trailing dots and blanks
// go (FAT drops them, so two names would be one); the name is shortened,
// never inside a character, so that it fits with its number and either
// extension.
std::string FittedOutputPath(std::string_view outputPath, const NameRules& rules, int n = 0,
                             PathStyle style = PathStyle::Posix);

}  // namespace tarnick
