/*
 * Provides a dry run. RecordingRunner builds the encoder command line a real start would build,
 * hands it to the record callback and reports the run as ended from the event loop, while probing
 * and the encoder search are passed to a real EncoderRunner. DryFileOps answers questions about
 * existing files from the real FileOps, but keeps the outputs it would have written in an
 * in-memory set. Later checks in the same batch therefore see those outputs as present, nonempty
 * and whole, while nothing is written or deleted.
 */
#include "platform/RecordingRunner.h"

#include <unistd.h>

#include <QDir>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>

#include "engine/EncoderArguments.h"
#include "platform/EncoderAdapter.h"

namespace tarnick {
namespace {

// The handle of a run that only was recorded.
class RecordedProcess : public IEncoderProcess {
 public:
  explicit RecordedProcess(std::vector<std::string> line) : line_(std::move(line)) {}
  // Nothing runs, so there is nothing to stop, and the handle is never running.
  bool Terminate() override { return false; }
  bool Running() const override { return false; }
  const std::vector<std::string>& CommandLine() const override { return line_; }

 private:
  std::vector<std::string> line_;
};

// Where a real run keeps what it makes on the way, by the folders' patterns:
// the real names are made when the run starts.
RunPlaces PlacesOf(const EncoderRun& run, bool reportProgress) {
  // Only conversions get places; a one-pass run gets no pass log, and a run without progress
  // reporting gets no progress file.
  const QDir temp(QDir::tempPath());
  RunPlaces places;
  if (run.Kind != EncoderRunKind::Conversion) return places;
  if (run.Passes == 2)
    places.PassLogPrefix =
        QDir(temp.filePath(PassLogFolderTemplate)).filePath(PassLogName).toStdString();
  if (reportProgress)
    places.ProgressPath =
        QDir(temp.filePath(ProgressFolderTemplate)).filePath(ProgressFileName).toStdString();
  return places;
}

// A work file that is only its path: nothing is opened or written.
class DryWorkFile : public IWorkFile {
 public:
  explicit DryWorkFile(std::string path) : path_(std::move(path)) {}
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace

RecordingRunner::RecordingRunner(std::string encoderFolder, bool reportProgress, Record record)
    : real_(std::move(encoderFolder), std::string()),
      reportProgress_(reportProgress),
      record_(std::move(record)) {}

RecordingRunner::~RecordingRunner() = default;

std::unique_ptr<IEncoderProcess> RecordingRunner::Start(const EncoderRun& run,
                                                        Callbacks callbacks) {
  // With no encoder found, the arguments are built against an empty EncoderList, and the line
  // still starts with the platform's encoder program name.
  std::string encoder = real_.EncoderPath();
  const EncoderList none;
  const EncoderList& encoders = encoder.empty() ? none : ProbeEncoders(encoder);
  if (encoder.empty()) encoder = std::string(EncoderProgramName(NativePathStyle));
  std::vector<std::string> line{encoder};
  for (std::string& word : BuildEncoderArguments(run, encoders, PlacesOf(run, reportProgress_)))
    line.push_back(std::move(word));
  // The record sees the whole line, encoder first, before the run is reported as ended.
  if (record_) record_(run, line);
  // Ended from the event loop, as every run is.
  QTimer::singleShot(0, [ended = std::move(callbacks.Ended)] {
    if (ended) ended(RunOutcome(true, true, 0));
  });
  return std::make_unique<RecordedProcess>(std::move(line));
}

std::unique_ptr<IEncoderProcess> RecordingRunner::Probe(
    const std::string& source, std::function<void(const SourceProbe&)> done) {
  return real_.Probe(source, std::move(done));
}

std::string RecordingRunner::EncoderSearchText() const {
  return real_.EncoderSearchText();
}

FileIdentity DryFileOps::Identify(const std::string& path) const {
  return real_.Identify(path);
}

bool DryFileOps::Exists(const std::string& path) const {
  // An output made in this dry batch counts as existing, although no file was written.
  return made_.count(path) != 0 || real_.Exists(path);
}

void DryFileOps::Delete(const std::string& path) {
  // Only forgets a made output; real files are never deleted.
  made_.erase(path);
}

// Walks up from the absolute path to the nearest entry that exists. For example, with /out/a/b
// asked and only /out present, it answers whether /out is a folder that may be written and
// entered. A non-folder there, or no existing ancestor at all, gives false.
bool DryFileOps::MakeFolders(const std::string& path) {
  // It could be made when the nearest folder that is there may be written.
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path at = fs::absolute(fs::path(path), error);
  if (error) return false;
  while (!at.empty()) {
    const fs::file_status status = fs::status(at, error);
    if (fs::exists(status))
      return fs::is_directory(status) && ::access(at.c_str(), W_OK | X_OK) == 0;
    // The root is its own parent, so the walk stops there instead of looping.
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  return false;
}

std::int64_t DryFileOps::FileSize(const std::string& path) const {
  // A made output reports a size of 1, so size checks take it as nonempty.
  return made_.count(path) != 0 ? 1 : real_.FileSize(path);
}

bool DryFileOps::IsCompleteMp4(const std::string& path) const {
  return made_.count(path) != 0 || real_.IsCompleteMp4(path);
}

std::string DryFileOps::SourceFingerprint(const std::string& path) const {
  return real_.SourceFingerprint(path);
}

bool DryFileOps::MayTakeName(const std::string& path, const std::string& sourceFingerprint) const {
  return real_.MayTakeName(path, sourceFingerprint);
}

std::unique_ptr<IWorkFile> DryFileOps::CreateWorkFile(const std::string& finalPath, std::string&) {
  // The work file is the final name itself, remembered so that later Exists, FileSize and
  // IsCompleteMp4 calls see the output; the error text is never set.
  made_.insert(finalPath);
  return std::make_unique<DryWorkFile>(finalPath);
}

PublishResult DryFileOps::Publish(IWorkFile&, const std::string&, const std::string&) {
  // Every publish succeeds without touching the file system.
  return PublishResult{Publication::Published, {}};
}

}  // namespace tarnick
