#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/BatchSession.h"

namespace tarnick {

// What the console shows of one file: its verdict as the batch gave it, in
// words.
struct FileRecord {
  std::string Source;
  std::string Output;
  FileVerdict Verdict = FileVerdict::Pending;
  int PassesRun = 0;
  std::string Reason;   // why it was not converted: the encoder's last error line, or the refusal
  std::string LogPath;  // the encoder's messages of a failed run
};

// Where the report goes. A null progress stream is -q; a JSON stream gets
// one object per line for each event.
struct ReportStreams {
  std::ostream* Progress = nullptr;
  std::ostream* Err = nullptr;
  std::ostream* Json = nullptr;
  bool Terminal = false;
  // The terminal's columns, asked at every drawing so a resized window
  // counts at once. Empty: lines are drawn whole.
  std::function<int()> Columns;
};

// The batch as the user follows it: one line per file and pass, and the
// record of every file. Several jobs report to one; every call takes the
// report's lock, so lines never mix whatever thread reports. On a terminal the running
// files' lines are redrawn in place (with a line for the whole batch when it
// has more than one file); elsewhere one line is written per finished pass.
class BatchReport {
 public:
  using Clock = std::function<double()>;  // seconds, steady

  BatchReport(ReportStreams streams, int files, int passes, Clock clock);

  // `index` is the source's position in the list (0 = first).
  void PassStarted(int index, int pass, const std::string& label, const std::string& source,
                   const std::string& output);
  void RunStarted(int index, std::optional<double> durationSeconds);
  // The length of the source, read from the encoder's messages once it told.
  void DurationFound(int index, double seconds);
  void RunProgress(int index, double encodedSeconds, std::optional<double> fps = std::nullopt);
  // A pass whose run ended (done, failed or cancelled).
  void RunEnded(int index, const PassResult& result);
  // A pass that ended before any run: refused, skipped for what the file
  // is, or failed on the way.
  void PassNotRun(int index, const PassResult& result);
  // A file left out before the batch (its output is up to date).
  void Skip(int index, const std::string& label, const std::string& source,
            const std::string& output, LeftOut why);
  // A path that named nothing to convert.
  void Missing(const std::string& path);
  // A line on standard error.
  void Warning(const std::string& text);
  // A converted file's side thumbnail was not saved: a warning, and an
  // event of its own.
  void ThumbnailLost(int index, const std::string& thumbnail, const std::string& reason);
  // After the batch: ends the drawing.
  void Finish();
  // The closing event of --json, from the batch's own counts.
  void Summary(const SessionResult& result, int exitCode);

  std::vector<FileRecord> Records() const;
  double Elapsed() const;

  // "1:05", "0:07", "1:02:03".
  static std::string Duration(double seconds);
  static double SteadySeconds();
  // The encoder's line without the file's own path (or name) before it:
  // the summary names the file already.
  static std::string WithoutPath(const std::string& reason, const std::string& source);

 private:
  struct Running {
    int Pass = 0;
    std::string Label;
    std::string State;
    std::optional<double> Duration;
    double RunStart = 0;
    double LastDraw = -1;
    double Encoded = 0;
    std::optional<double> Left;  // of this pass, as its line shows it
  };

  // A line as drawn: its label is what gives way when the line is too
  // wide for the terminal.
  struct DrawnLine {
    std::string Lead;  // "[2/5] "
    std::string Label;
    std::string Rest;  // the pass and the state
    std::string Whole() const { return Lead + Label + Rest; }
    std::string Fitted(int columns) const;
  };

  DrawnLine FileLine(int index, const Running& r, const std::string& state) const;
  // "[3/10] ": the file's place in the batch, at the start of its lines.
  std::string Place(int index) const;
  // Writes `done` lines for good and redraws the running ones.
  void Render(const std::vector<DrawnLine>& done);
  // Written for good: drawn above the running lines on a terminal.
  void Write(const DrawnLine& line);
  void DrawProgress(int index, Running& r, double now);
  std::string OverallText(double now) const;
  double OverallFraction() const;
  void Event(const std::string& json);
  std::string FileEvent(const char* name, int index) const;
  // The record's verdict and words from a pass's result; the event it
  // calls for, or null.
  const char* Record(int index, const PassResult& result);
  FileRecord& At(int index);
  const FileRecord& Seen(int index) const;
  // Files no event has met yet.
  double Unseen() const {
    const double met = static_cast<double>(records_.size());
    return files_ > met ? files_ - met : 0;
  }

  mutable std::mutex lock_;
  ReportStreams streams_;
  int files_;
  int passes_;
  Clock clock_;
  std::vector<FileRecord> records_;             // up to the last file met
  std::vector<std::optional<double>> lengths_;  // of each source, once known
  std::map<int, Running> running_;
  double start_ = -1;
  double encodedDone_ = 0;  // seconds of the sources encoded by ended runs
  int drawn_ = 0;           // lines of the running block on the terminal
};

}  // namespace tarnick
