/*
 * Turns a batch's pass events into two outputs: readable lines on the progress stream and one
 * compact JSON object per line on the JSON stream. On a terminal the progress stream holds a block
 * of running files (plus an overall line) that is redrawn in place, and finished lines scroll
 * above it; elsewhere each finished line is simply written out. Per-file state lives in records_
 * and the parallel lengths_, grown lazily by At, while running_ holds the passes in flight by file
 * index. PassStarted opens a running entry, RunStarted, DurationFound and RunProgress update it,
 * and RunEnded or PassNotRun close it and settle the file's verdict. The locking methods call
 * helpers such as Render, Record and OverallFraction that take no lock and rely on lock_ being
 * held.
 */
#include "cli/BatchReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "cli/Reasons.h"
#include "cli/TerminalLine.h"
#include "engine/CommandLine.h"
#include "engine/Utf8.h"

namespace tarnick {
namespace {

QJsonValue Text(const std::string& s) {
  return QJsonValue(QString::fromStdString(s));
}

// A name is bytes. JSON text holds only Unicode, so a name that is no UTF-8
// is given twice: readable (U+FFFD for what is no UTF-8) and, under
// "<key>_base64", as its very bytes.
void Put(QJsonObject& o, const QString& key, const std::string& s) {
  o[key] = Text(s);
  if (!IsValidUtf8(s))
    o[key + "_base64"] = QString::fromLatin1(QByteArray::fromStdString(s).toBase64());
}

// Rounds to hundredths, e.g. 12.345 becomes 1234.5, then 1235, then 12.35; an absent value becomes
// JSON null.
QJsonValue Seconds(std::optional<double> s) {
  return s ? QJsonValue(std::round(*s * 100) / 100) : QJsonValue(QJsonValue::Null);
}

// Compact output has no line breaks inside, so with the newline Event adds, each event is exactly
// one line of the stream.
std::string Line(const QJsonObject& o) {
  return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// The time a run still needs at the pace it kept so far; none while too
// little is done to tell.
std::optional<double> TimeLeft(double fraction, double took) {
  // Written as a negated comparison so that NaN also gives no estimate; e.g. 25% done after 30 s
  // gives 30 * 0.75 / 0.25 = 90 s left.
  if (!(fraction > 0.01)) return std::nullopt;
  return took * (1 - fraction) / fraction;
}

}  // namespace

// passes_ is kept at least 1, so "pass n/0" is never shown and the weights in OverallFraction are
// never zero.
BatchReport::BatchReport(ReportStreams streams, int files, int passes, Clock clock)
    : streams_(streams), files_(files), passes_(std::max(passes, 1)), clock_(std::move(clock)) {}

// Made when the file is first met: a batch of 100,000 files holds no
// record before its first file starts.
FileRecord& BatchReport::At(int index) {
  const auto i = static_cast<std::size_t>(index);
  // records_ and lengths_ are always grown together, which lets OverallFraction index lengths_ by
  // a records_ position.
  if (i >= records_.size()) {
    records_.resize(i + 1);
    lengths_.resize(i + 1);
  }
  return records_[i];
}

const FileRecord& BatchReport::Seen(int index) const {
  // An index not met yet reads as a default record, so lookups through Seen never grow the
  // vectors.
  static const FileRecord none;
  const auto i = static_cast<std::size_t>(index);
  return i < records_.size() ? records_[i] : none;
}

double BatchReport::SteadySeconds() {
  using namespace std::chrono;
  // Only differences of these values mean anything, since the steady clock's epoch is unspecified;
  // it never goes backwards.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string BatchReport::Duration(double seconds) {
  // Rounds to the nearest second, and zero or negative shows 0:00; e.g. 3725.4 gives "1:02:05" and
  // 59.6 gives "1:00".
  long total = seconds > 0 ? std::lround(seconds) : 0;
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string BatchReport::WithoutPath(const std::string& reason, const std::string& source) {
  // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the name is the whole
  // source.
  const std::string name = source.substr(source.find_last_of('/') + 1);
  // The full path is tried first, then the bare name: with source "/a/clip.avi", "/a/clip.avi: bad
  // header" becomes "bad header"; the size test needs text after ": ".
  for (const std::string& lead : {source, name})
    if (!lead.empty() && reason.size() > lead.size() + 2 &&
        reason.compare(0, lead.size(), lead) == 0 && reason.compare(lead.size(), 2, ": ") == 0)
      return reason.substr(lead.size() + 2);
  return reason;
}

std::string BatchReport::Place(int index) const {
  // One-based: index 0 of 12 files gives "[1/12] ".
  return "[" + std::to_string(index + 1) + "/" + std::to_string(files_) + "] ";
}

BatchReport::DrawnLine BatchReport::FileLine(int index, const Running& r,
                                             const std::string& state) const {
  // Place, label and pass text stay separate so that Fitted can shorten only the label.
  return {Place(index), r.Label,
          "  pass " + std::to_string(r.Pass) + "/" + std::to_string(passes_) + "  " + state};
}

std::string BatchReport::DrawnLine::Fitted(int columns) const {
  const std::string whole = Whole();
  if (DisplayWidth(whole) <= columns) return whole;
  // E.g. 40 columns with 30 taken by lead and rest leaves the label cut in its middle to 10
  // columns.
  const int fixed = DisplayWidth(Lead) + DisplayWidth(Rest);
  if (!Label.empty() && fixed < columns) return Lead + CutInMiddle(Label, columns - fixed) + Rest;
  // Not even the number, pass and state fit: the line is cut at its end.
  return CutAtEnd(Label.empty() ? whole : Lead + CutInMiddle(Label, 1) + Rest, columns);
}

void BatchReport::Event(const std::string& json) {
  // Flushed per event so a reader of the stream sees each one as it happens; without a JSON stream
  // events are dropped.
  if (streams_.Json) *streams_.Json << json << '\n' << std::flush;
}

std::string BatchReport::FileEvent(const char* name, int index) const {
  const FileRecord& r = Seen(index);
  QJsonObject o{{"event", name}, {"index", index + 1}, {"files", files_}};
  Put(o, "source", r.Source);
  Put(o, "output", r.Output);
  // Reason and log appear only for failed or refused files, the log as null when no encoder run
  // started; a damaged file's text goes under "damaged".
  if (r.Verdict == FileVerdict::Failed || r.Verdict == FileVerdict::Refused) {
    Put(o, "reason", r.Reason);
    if (r.LogPath.empty())
      o["log"] = QJsonValue(QJsonValue::Null);
    else
      Put(o, "log", r.LogPath);
  } else if (r.Verdict == FileVerdict::Skipped) {
    Put(o, "reason", r.Reason);
  } else if (r.Verdict == FileVerdict::Damaged) {
    Put(o, "damaged", r.Reason);
  }
  return Line(o);
}

void BatchReport::PassStarted(int index, int pass, const std::string& label,
                              const std::string& source, const std::string& output) {
  std::lock_guard<std::mutex> hold(lock_);
  // Indexes outside the batch are ignored.
  if (index < 0 || index >= files_) return;
  // The batch's elapsed time starts at the first pass of any file.
  if (start_ < 0) start_ = clock_();
  Running& r = running_[index];
  // Reset so a later pass inherits no progress, duration or state from the one before.
  r = Running{};
  r.Pass = pass;
  r.Label = PrintableText(label);
  FileRecord& f = At(index);
  f.Source = source;
  f.Output = output;
  // A file is announced once, on its first pass.
  if (pass == 1) {
    QJsonObject o{
        {"event", "file-started"}, {"index", index + 1}, {"files", files_}, {"passes", passes_}};
    Put(o, "source", source);
    Put(o, "output", output);
    Event(Line(o));
  }
}

void BatchReport::RunStarted(int index, std::optional<double> duration) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(index);
  // Reports for an index with no pass in flight are ignored, here and in the other run callbacks.
  if (it == running_.end()) return;
  Running& r = it->second;
  r.Duration = duration;
  At(index);
  if (duration) lengths_[static_cast<std::size_t>(index)] = duration;
  r.RunStart = clock_();
  r.LastDraw = r.RunStart;
  // Until this sets State, Render leaves the file out of the block, since it skips empty states.
  r.State = duration ? "0%" : "starting";
  if (streams_.Terminal) Render({});
}

void BatchReport::DurationFound(int index, double seconds) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(index);
  // A known duration is never replaced, and zero, negative or NaN lengths are refused.
  if (it == running_.end() || it->second.Duration || !(seconds > 0)) return;
  it->second.Duration = seconds;
  At(index);
  lengths_[static_cast<std::size_t>(index)] = seconds;
  DrawProgress(index, it->second, clock_());
}

void BatchReport::DrawProgress(int index, Running& r, double now) {
  r.LastDraw = now;
  // Cleared first so a stale estimate cannot enter the maximum taken in OverallText.
  r.Left.reset();
  if (!r.Duration) {
    r.State = Duration(r.Encoded) + " encoded";
  } else {
    // Clamped because the encoder may report past the length; e.g. 30 of 120 s after 10 s gives
    // "25%  0:30 left".
    const double fraction = std::clamp(r.Encoded / *r.Duration, 0.0, 1.0);
    r.State = std::to_string(static_cast<int>(fraction * 100)) + "%";
    r.Left = TimeLeft(fraction, now - r.RunStart);
    if (r.Left) r.State += "  " + Duration(*r.Left) + " left";
  }
  if (streams_.Terminal) Render({});
  (void)index;
}

void BatchReport::RunProgress(int index, double encoded, std::optional<double> fps) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(index);
  if (it == running_.end()) return;
  Running& r = it->second;
  r.Encoded = encoded;
  const double now = clock_();
  // A redraw five times a second is enough to read and cheap on slow links.
  if (now - r.LastDraw < 0.2) return;
  DrawProgress(index, r, now);
  if (streams_.Json) {
    std::optional<double> fraction, left;
    if (r.Duration) fraction = std::clamp(encoded / *r.Duration, 0.0, 1.0);
    if (fraction) left = TimeLeft(*fraction, now - r.RunStart);
    QJsonObject o{
        {"event", "progress"},
        {"index", index + 1},
        {"pass", r.Pass},
        {"passes", passes_},
        {"percent", fraction ? QJsonValue(std::floor(*fraction * 1000) / 10) : QJsonValue()},
        {"fps", fps ? QJsonValue(*fps) : QJsonValue()},
        {"eta", Seconds(left)},
        {"encoded", Seconds(encoded)},
        {"duration", Seconds(r.Duration)}};
    Event(Line(o));
  }
}

const char* BatchReport::Record(int index, const PassResult& result) {
  FileRecord& f = At(index);
  // Returns the event to send for this pass, or nullptr when nothing is to be told yet.
  const FileVerdict verdict = VerdictOf(result);
  // The first pass that does not end well decides the file.
  if (f.Verdict != FileVerdict::Pending) return nullptr;
  switch (verdict) {
    case FileVerdict::Converted:
    case FileVerdict::Damaged:
      return nullptr;  // told once its last pass is done
    case FileVerdict::Cancelled:
      f.Verdict = verdict;
      return "file-cancelled";
    case FileVerdict::Skipped:
      f.Verdict = verdict;
      f.Reason = RefusalText(PassRefusal::NoVideo);
      return "file-skipped";
    case FileVerdict::Failed:
    case FileVerdict::Refused:
    case FileVerdict::Pending:
      break;
  }
  // A pass that ended still pending counts as failed.
  f.Verdict = verdict == FileVerdict::Pending ? FileVerdict::Failed : verdict;
  f.Reason = WithoutPath(FailureText(result), f.Source);
  // A log path is kept only when an encoder run actually started.
  if (result.Run.Started) f.LogPath = result.Run.LogPath;
  return "file-failed";
}

void BatchReport::RunEnded(int index, const PassResult& result) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(index);
  if (it == running_.end()) return;
  // Copied before erasing, as the line drawn below still needs its label and pass.
  Running r = it->second;
  running_.erase(it);
  const double now = clock_();
  const bool done = result.End == PassEnd::Done;
  // A finished pass counts its full length, others what was encoded; OverallText divides this by
  // elapsed time for the speed.
  encodedDone_ += done && r.Duration ? *r.Duration : r.Encoded;
  const std::string took = Duration(now - r.RunStart);
  FileRecord& f = At(index);
  ++f.PassesRun;
  std::string state;
  const char* event = Record(index, result);
  if (result.End == PassEnd::Cancelled) {
    state = "cancelled";
  } else if (!done) {
    state = "failed after " + took;
  } else {
    state = "done in " + took;
    // A file is told done only after its last pass, and only if no earlier pass already decided
    // it.
    if (f.Verdict == FileVerdict::Pending && r.Pass == passes_) {
      f.Verdict = VerdictOf(result);
      if (!result.PublishedAs.empty()) {
        // The output is replaced by the name it was actually saved under.
        f.Output = result.PublishedAs;
        state += "; its name was taken meanwhile: saved as " + PrintableText(f.Output);
      }
      if (result.Damage) {
        f.Reason = DamageText(*result.Damage);
        state += "; " + f.Reason;
      }
      event = "file-done";
    }
  }
  Write(FileLine(index, r, state));
  if (event) Event(FileEvent(event, index));
}

void BatchReport::PassNotRun(int index, const PassResult& result) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = running_.find(index);
  if (it == running_.end()) return;
  Running r = it->second;
  running_.erase(it);
  const char* event = Record(index, result);
  // The file's own reason: a later pass of a refused file says the same.
  const FileRecord& f = At(index);
  // Falls back to this pass's own failure text when the file has no reason recorded.
  Write(FileLine(index, r, PrintableText(f.Reason.empty() ? FailureText(result) : f.Reason)));
  if (event) Event(FileEvent(event, index));
}

void BatchReport::Skip(int index, const std::string& label, const std::string& source,
                       const std::string& output, LeftOut why) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || index >= files_) return;
  FileRecord& f = At(index);
  f.Source = source;
  f.Output = output;
  // Skipped files have no running entry and are left out of the overall counts and weights.
  f.Verdict = FileVerdict::Skipped;
  f.Reason = LeftOutText(why);
  Write({Place(index), PrintableText(label), "  " + PrintableText(f.Reason)});
  QJsonObject o{{"event", "file-skipped"}, {"index", index + 1}, {"files", files_}};
  Put(o, "source", source);
  Put(o, "output", output);
  Put(o, "reason", f.Reason);
  Event(Line(o));
}

void BatchReport::Missing(const std::string& path) {
  std::lock_guard<std::mutex> hold(lock_);
  // A missing path never became a batch file, so its index is null.
  QJsonObject o{{"event", "file-failed"}, {"index", QJsonValue()}, {"files", files_}};
  Put(o, "source", path);
  o["output"] = QJsonValue(QJsonValue::Null);
  Put(o, "reason", "no such file or folder");
  o["log"] = QJsonValue(QJsonValue::Null);
  Event(Line(o));
}

void BatchReport::Warning(const std::string& text) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!streams_.Err) return;
  // Below the running lines, which are drawn again after it.
  if (streams_.Terminal && streams_.Progress && drawn_ > 0) {
    *streams_.Progress << '\n' << std::flush;
    // The newline moves below the block; with drawn_ at zero the next Render does not climb back
    // over the warning.
    drawn_ = 0;
  }
  *streams_.Err << "tarnick-cli: " << PrintableText(text) << '\n' << std::flush;
}

void BatchReport::ThumbnailLost(int index, const std::string& thumbnail,
                                const std::string& reason) {
  // Called before taking the lock, as Warning takes it itself and std::mutex cannot be locked
  // twice by one thread.
  Warning(thumbnail + ": " + reason);
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || index >= files_) return;
  QJsonObject o{{"event", "thumbnail-lost"}, {"index", index + 1}, {"files", files_}};
  Put(o, "source", records_[static_cast<std::size_t>(index)].Source);
  Put(o, "thumbnail", thumbnail);
  Put(o, "reason", reason);
  Event(Line(o));
}

void BatchReport::Finish() {
  std::lock_guard<std::mutex> hold(lock_);
  // Leaves the cursor below the last drawn block so later output does not overwrite it.
  if (streams_.Terminal && streams_.Progress && drawn_ > 0) {
    *streams_.Progress << '\n' << std::flush;
    drawn_ = 0;
  }
}

void BatchReport::Summary(const SessionResult& result, int exitCode) {
  std::lock_guard<std::mutex> hold(lock_);
  const double elapsed = start_ < 0 ? 0 : clock_() - start_;
  const BatchCounts& c = result.Counts;
  QJsonObject o{{"event", "summary"},
                {"files", files_},
                {"converted", c.Converted},
                {"failed", c.Failed + c.Refused + c.Missing},
                {"skipped", c.Skipped},
                {"cancelled", c.Cancelled},
                {"damaged", c.Damaged},
                {"seconds", Seconds(elapsed)},
                {"exit", exitCode},
                {"logs", [&] {
                   QJsonArray a;
                   for (const auto& l : result.KeptLogs) a.append(Text(l));
                   return a;
                 }()}};
  Event(Line(o));
}

std::vector<FileRecord> BatchReport::Records() const {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<FileRecord> all = records_;
  // Files never met are padded in as default records; a negative file count gives an empty list.
  all.resize(static_cast<std::size_t>(std::max(files_, 0)));
  return all;
}

double BatchReport::Elapsed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return start_ < 0 ? 0 : clock_() - start_;
}

double BatchReport::OverallFraction() const {
  // The work is seconds of the sources, once per pass, so a long file
  // weighs what it takes to convert. A file whose length is not known yet
  // (not started, or the encoder has not told it) is taken to be as long as
  // the mean of the lengths known; with none known each file weighs the same.
  double known = 0;
  int knownCount = 0;
  // The mean covers only files with a known length that were not skipped.
  for (std::size_t i = 0; i < records_.size(); ++i)
    if (records_[i].Verdict != FileVerdict::Skipped && lengths_[i]) {
      known += *lengths_[i];
      ++knownCount;
    }
  const double mean = knownCount > 0 ? known / knownCount : 1;
  double done = 0, total = 0;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const FileRecord& f = records_[i];
    if (f.Verdict == FileVerdict::Skipped) continue;
    const double length = lengths_[i].value_or(mean);
    total += length * passes_;
    auto it = running_.find(static_cast<int>(i));
    if (f.Verdict != FileVerdict::Pending) {
      done += length * passes_;  // ended: nothing of it is left to do
    } else if (it != running_.end()) {
      const Running& r = it->second;
      const double encoded = r.Duration ? std::clamp(r.Encoded, 0.0, *r.Duration) : 0.0;
      // Earlier passes count in full, the current one by what was encoded, or nothing when its
      // length is unknown; e.g. two files, two passes, one of 100 s on pass 2 at 50 s, the other
      // unseen at the mean 100: done 150 of 400, 37.5%.
      done += (r.Pass - 1) * length + encoded;
    } else {
      // Pending and not running: only the passes already run count.
      done += f.PassesRun * length;
    }
  }
  // Files not met yet: pending, of the mean length.
  total += Unseen() * mean * passes_;
  return total > 0 ? done / total : 0;
}

std::string BatchReport::OverallText(double now) const {
  int finished = 0, counted = 0;
  double encoded = encodedDone_;
  for (const FileRecord& f : records_) {
    if (f.Verdict == FileVerdict::Skipped) continue;
    ++counted;
    if (f.Verdict != FileVerdict::Pending) ++finished;
  }
  counted += static_cast<int>(Unseen());
  for (const auto& [i, r] : running_) encoded += r.Encoded;
  const double fraction = OverallFraction();
  const double elapsed = start_ < 0 ? 0 : now - start_;
  std::string text = "all: " + std::to_string(finished) + "/" + std::to_string(counted) +
                     " files  " + std::to_string(static_cast<int>(fraction * 100)) + "%";
  // Estimated from the batch's whole elapsed time, then raised to the longest wait of any running
  // file.
  if (std::optional<double> left = TimeLeft(fraction, elapsed)) {
    // The batch ends no sooner than a file of it that is still running.
    for (const auto& [i, r] : running_)
      if (r.Left) left = std::max(*left, *r.Left);
    text += "  " + Duration(*left) + " left";
  }
  // E.g. 300 s of sources encoded in 60 s shows "5.0x"; the first half second is skipped as too
  // short to tell.
  if (elapsed > 0.5 && encoded > 0) {
    char speed[32];
    std::snprintf(speed, sizeof speed, "  %.1fx", encoded / elapsed);
    text += speed;
  }
  return text;
}

void BatchReport::Write(const DrawnLine& line) {
  // On a terminal the line goes above the redrawn block; otherwise it is written plainly.
  if (streams_.Terminal)
    Render({line});
  else if (streams_.Progress)
    *streams_.Progress << line.Whole() << '\n' << std::flush;
}

void BatchReport::Render(const std::vector<DrawnLine>& done) {
  if (!streams_.Progress) return;
  // A line as wide as the terminal would wrap, and the redraw, going up by
  // lines, would leave its first part behind: the last column stays free.
  const int columns = streams_.Columns ? std::max(streams_.Columns(), 2) - 1 : 0;
  const auto text = [columns](const DrawnLine& l) {
    return columns ? l.Fitted(columns) : l.Whole();
  };
  std::string s;
  // The cursor sits on the block's last line, which has no trailing newline, so it climbs drawn_ -
  // 1 lines to the block's top.
  if (drawn_ > 1) s += "\r\x1b[" + std::to_string(drawn_ - 1) + "A";
  // Finished lines overwrite the old block from its top, each ending in a newline, so they stay
  // above the new block.
  for (const DrawnLine& line : done) s += "\r\x1b[K" + text(line) + "\n";
  std::vector<DrawnLine> block;
  for (const auto& [index, r] : running_)
    if (!r.State.empty()) block.push_back(FileLine(index, r, r.State));
  // The overall line is added only for batches of more than one file.
  if (!block.empty() && files_ > 1) block.push_back({"", "", OverallText(clock_())});
  for (std::size_t k = 0; k < block.size(); ++k)
    s += (k ? "\n" : "") + std::string("\r\x1b[K") + text(block[k]);
  // Lines of a bigger block drawn before are cleared.
  if (drawn_ > 1 && block.size() + done.size() < static_cast<std::size_t>(drawn_)) s += "\x1b[J";
  // Only block lines are counted, as finished lines are never redrawn.
  drawn_ = static_cast<int>(block.size());
  *streams_.Progress << s << std::flush;
}

}  // namespace tarnick
