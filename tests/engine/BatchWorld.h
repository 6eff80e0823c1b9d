#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/BatchJob.h"
#include "engine/Exception.h"

namespace tarnick {

// A small world for batch jobs: a file system of names, an encoder whose
// runs end when the test lets the event loop turn, a clock moved by hand,
// and one log of the events and file changes in order.
class BatchWorld : public IFileOps, public IEncoderRunner, public ITimers, public IBatchEvents {
 public:
  std::vector<std::string> log;
  std::vector<std::string> sources{"/v/a.avi"};
  ConversionSettings settings = [] {
    ConversionSettings s;
    s.OutputFolder = "/out";
    return s;
  }();
  std::string scratch = "/opt/t";
  std::string preview = "/opt/t/_thumb.jpg";
  PathStyle style = PathStyle::Posix;

  std::set<std::string> files;                      // files that exist
  std::set<std::string> folders;                    // entries that are folders
  std::set<std::string> specials;                   // pipes, devices, sockets
  std::set<std::string> missing;                    // sources that are gone
  std::set<std::string> broken;                     // outputs without their index
  std::set<std::string> foreign;                    // files the program did not make (no mark)
  std::map<std::string, std::string> fingerprints;  // a source's, when not its name
  std::map<std::string, std::string> madeFrom;      // an output's source fingerprint
  std::map<std::string, NameRules> nameRules;       // a folder's, when not the default
  std::map<std::string, std::string> links;         // another name of a file
  std::map<std::string, int> writes;                // how often a run wrote each file
  std::set<std::string> noWorkFile;                 // outputs whose work file cannot be made
  bool noOutputFolder = false;                      // the output folder cannot be made
  std::set<std::string> publishFails;               // outputs that cannot be given their name
  std::map<std::string, double> seconds;            // how long an output plays (default 10 s)
  std::set<std::string> soundOnly;                  // outputs written without a video track
  // The look-ups tell where nothing at all stands (FileIdentity::NoEntry),
  // as a listing of the folder would.
  bool listsFolders = false;
  mutable std::map<std::string, int> lookedUp;  // each path identified, how often
  mutable int rulesAsked = 0;                   // NameRulesOf
  mutable int takeAsked = 0;                    // MayTakeName

  // How a run ends; default: it writes its output and ends with 0. A run
  // for which `hangs` is true ends only when terminated.
  std::function<RunOutcome(const EncoderRun&)> encoder;
  std::function<bool(const EncoderRun&)> hangs = [](const EncoderRun&) { return false; };
  bool previewWritten = true;
  bool hangingRunsWrite = true;  // a conversion that hangs has opened its output
  bool encoderMissing = false;
  // What the probe finds in a source; default: a 640x480 video of 30 frames
  // a second with sound, ten seconds long. A probe for which `probeHangs` is
  // true ends only when terminated.
  std::function<SourceProbe(const std::string&)> prober = [](const std::string&) {
    SourceProbe p;
    p.Verdict = ProbeVerdict::Video;
    p.VideoStream = 0;
    p.AudioStream = 1;
    p.DisplayWidth = 640;
    p.DisplayHeight = 480;
    p.FrameRate = {30, 1};
    p.DurationSeconds = 10;
    return p;
  };
  bool probeHangs = false;
  std::set<std::string> hangingProbes;  // sources whose probe alone hangs
  std::vector<std::string> probed;      // the sources probed, in order
  bool probeTerminated = false;

  struct Run {
    EncoderRun Asked;
    bool Running = true;
    bool Terminated = false;
    Callbacks Calls;
  };
  std::vector<std::shared_ptr<Run>> runs;
  std::vector<EncoderRun> conversions;

  std::unique_ptr<PlanQueue> queue;
  std::unique_ptr<BatchJob> job;
  std::optional<BatchResult> ended;
  int now = 0;

  BatchPlan Plan() const { return MakeBatchPlan(sources, settings, scratch, *this, style); }

  void Start() {
    queue = std::make_unique<PlanQueue>(Plan());
    job = std::make_unique<BatchJob>(*queue, *this, *this, *this, *this);
    job->Start();
  }
  // Lets the event loop turn until nothing is waiting but timers.
  void Turn() {
    while (!loop_.empty()) {
      auto step = std::move(loop_.front());
      loop_.pop_front();
      step();
    }
  }
  void Advance(int ms) {
    now += ms;
    for (std::size_t i = 0; i < timers_.size(); ++i) {
      auto t = timers_[i];
      if (!t->Done && t->Due <= now) {
        t->Done = true;
        t->Call();
        Turn();
      }
    }
  }
  // Starts the batch and turns the loop (and the clock) until it ends.
  BatchResult RunAll() {
    Start();
    for (int i = 0; i < 100 && !ended; ++i) {
      Turn();
      if (!ended) Advance(1000);
    }
    EXPECT_TRUE(ended.has_value());
    return ended.value_or(BatchResult{});
  }
  std::vector<std::string> Only(std::initializer_list<std::string> prefixes) const {
    std::vector<std::string> out;
    for (const auto& e : log)
      for (const auto& p : prefixes)
        if (e.rfind(p, 0) == 0) {
          out.push_back(e);
          break;
        }
    return out;
  }
  std::vector<std::string> Outputs() const {
    std::vector<std::string> out;
    for (const auto& c : conversions) out.push_back(c.Output);
    return out;
  }
  std::shared_ptr<Run> Running(EncoderRunKind kind) const {
    for (auto& r : runs)
      if (r->Running && r->Asked.Kind == kind) return r;
    return nullptr;
  }

  // IEncoderRunner
  class Process : public IEncoderProcess {
   public:
    Process(BatchWorld& w, std::shared_ptr<Run> r) : w_(w), r_(std::move(r)) {}
    bool Terminate() override {
      if (!r_->Running) return false;
      r_->Terminated = true;
      w_.log.push_back("terminate " + r_->Asked.Output);
      auto r = r_;
      w_.loop_.push_back([r] { End(r, RunOutcome{true, false, 15}); });
      return true;
    }
    bool Running() const override { return r_->Running; }
    const std::vector<std::string>& CommandLine() const override { return line_; }

   private:
    BatchWorld& w_;
    std::shared_ptr<Run> r_;
    std::vector<std::string> line_{"ffmpeg"};
  };
  static void End(const std::shared_ptr<Run>& r, RunOutcome o) {
    if (!r->Running) return;
    r->Running = false;
    if (r->Calls.Ended) r->Calls.Ended(o);
  }
  std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks calls) override {
    static const char* kinds[] = {"preview", "side", "convert"};
    log.push_back(std::string(kinds[static_cast<int>(run.Kind)]) + " " + run.Output +
                  (run.Kind == EncoderRunKind::Conversion ? " pass " + std::to_string(run.Pass)
                                                          : std::string()));
    auto r = std::make_shared<Run>();
    r->Asked = run;
    r->Calls = std::move(calls);
    runs.push_back(r);
    if (run.Kind == EncoderRunKind::Conversion) conversions.push_back(run);
    if (encoderMissing) {
      loop_.push_back([r] { End(r, RunOutcome{}); });
      return std::make_unique<Process>(*this, r);
    }
    if (hangs(run)) {
      // A run that hangs has begun its output.
      if (run.Kind == EncoderRunKind::Conversion && hangingRunsWrite) {
        files.insert(run.Output);
        ++writes[run.Output];
      }
    } else {
      loop_.push_back([this, r] {
        if (!r->Running) return;
        RunOutcome o{true, true, 0};
        const std::string& out = r->Asked.Output;
        if (r->Asked.Kind == EncoderRunKind::Conversion && encoder) {
          o = encoder(r->Asked);
        } else if (r->Asked.Kind != EncoderRunKind::PreviewThumbnail || previewWritten) {
          files.insert(out);
          ++writes[out];
        }
        End(r, o);
      });
    }
    return std::make_unique<Process>(*this, r);
  }
  std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                         std::function<void(const SourceProbe&)> done) override {
    probed.push_back(source);
    auto state = std::make_shared<ProbeState>();
    state->Done = std::move(done);
    if (!probeHangs && !hangingProbes.count(source))
      loop_.push_back([state, found = prober(source)] { EndProbe(state, found); });
    return std::make_unique<ProbeProcess>(*this, state);
  }
  std::string EncoderSearchText() const override { return "/opt/t/ffmpeg, PATH"; }

  struct ProbeState {
    bool Running = true;
    std::function<void(const SourceProbe&)> Done;
  };
  static void EndProbe(const std::shared_ptr<ProbeState>& p, const SourceProbe& found) {
    if (!p->Running) return;
    p->Running = false;
    p->Done(found);
  }
  class ProbeProcess : public IEncoderProcess {
   public:
    ProbeProcess(BatchWorld& w, std::shared_ptr<ProbeState> p) : w_(w), p_(std::move(p)) {}
    bool Terminate() override {
      if (!p_->Running) return false;
      w_.probeTerminated = true;
      auto p = p_;
      w_.loop_.push_back([p] { EndProbe(p, UnreadableSource("ended")); });
      return true;
    }
    bool Running() const override { return p_->Running; }
    const std::vector<std::string>& CommandLine() const override { return line_; }

   private:
    BatchWorld& w_;
    std::shared_ptr<ProbeState> p_;
    std::vector<std::string> line_{"ffprobe"};
  };

  // ITimers
  std::shared_ptr<void> After(int ms, std::function<void()> call) override {
    auto t = std::make_shared<Timer>(Timer{now + ms, std::move(call), false});
    timers_.push_back(t);
    // Dropping the handle cancels.
    return std::shared_ptr<void>(new int(0), [t](int* p) {
      t->Done = true;
      delete p;
    });
  }

  // IBatchEvents
  void BatchStarted(const BatchPlan& plan) override {
    log.push_back("started " + std::to_string(plan.FileCount));
  }
  void PassStarted(const PlannedPass& p) override {
    log.push_back("pass " + std::to_string(p.FileIndex) + " " + std::to_string(p.Pass) + "/" +
                  std::to_string(p.Passes) + " " + p.Label(style));
  }
  void PreviewReady(const PlannedPass& p, const std::string& path) override {
    log.push_back("preview " + std::to_string(p.FileIndex) + " " + path);
  }
  void SideThumbnailLost(const PlannedPass& p, ThumbnailLoss why,
                         const std::string& detail) override {
    static const char* whys[] = {"not made", "no work file", "name taken", "write error"};
    log.push_back("thumbnail lost " + std::to_string(p.FileIndex) + " " +
                  whys[static_cast<int>(why)] + (detail.empty() ? "" : ": " + detail));
  }
  void PassEnded(const PlannedPass& p, const PassResult& r) override {
    static const char* ends[] = {"done", "failed", "cancelled", "refused"};
    log.push_back("ended " + std::to_string(p.FileIndex) + " " + ends[static_cast<int>(r.End)]);
    results.push_back(r);
  }
  void BatchEnded(const BatchResult& r) override {
    log.push_back("batch ended");
    ended = r;
  }
  std::vector<PassResult> results;

  // IFileOps
  bool Exists(const std::string& p) const override { return files.count(p) != 0; }
  void Delete(const std::string& p) override {
    if (files.erase(p)) log.push_back("delete " + p);
  }
  bool MakeFolders(const std::string& p) override {
    if (p.empty()) throw Exception("empty folder name");
    return !noOutputFolder;
  }
  // A file a run wrote has bytes; a fresh work file has none.
  std::int64_t FileSize(const std::string& p) const override {
    if (!files.count(p)) return -1;
    auto it = writes.find(p);
    return it == writes.end() || it->second == 0 ? 0 : 1000;
  }
  bool IsCompleteMp4(const std::string& p) const override {
    return files.count(p) != 0 && broken.count(p) == 0 && broken.count(WorkOf(p)) == 0;
  }
  bool Mp4HoldsVideo(const std::string& p) const override {
    return soundOnly.count(WorkOf(p)) == 0;
  }
  std::optional<double> Mp4Seconds(const std::string& p) const override {
    auto it = seconds.find(WorkOf(p));
    if (it != seconds.end()) return it->second;
    return 10.0;  // as long as the default probe says its source is
  }
  NameRules NameRulesOf(const std::string& folder) const override {
    ++rulesAsked;
    auto it = nameRules.find(folder);
    return it != nameRules.end() ? it->second : NameRules{};
  }
  // A source's content is told by its name here, unless a test says
  // otherwise.
  std::string SourceFingerprint(const std::string& p) const override {
    auto it = fingerprints.find(p);
    return it != fingerprints.end() ? it->second : "of " + p;
  }
  bool MayTakeName(const std::string& p, const std::string& fingerprint) const override {
    ++takeAsked;
    if (folders.count(p) || specials.count(p)) return false;
    auto ours = [&](const std::string& f) {
      auto made = madeFrom.find(f);
      return foreign.count(f) == 0 && (made == madeFrom.end() || made->second == fingerprint);
    };
    if (links.count(p)) {
      const std::string& target = links.at(p);
      return files.count(target) != 0 && ours(target);
    }
    return files.count(p) == 0 || ours(p);
  }
  // A work file is named after its output: "/out/a.mp4" writes
  // "/out/a.mp4.part".
  class Work : public IWorkFile {
   public:
    Work(BatchWorld& w, std::string path) : w_(w), path_(std::move(path)) {}
    ~Work() override {
      if (!published_ && w_.files.erase(path_)) w_.log.push_back("drop " + path_);
    }
    const std::string& Path() const override { return path_; }
    bool published_ = false;

   private:
    BatchWorld& w_;
    std::string path_;
  };
  std::unique_ptr<IWorkFile> CreateWorkFile(const std::string& finalPath,
                                            std::string& error) override {
    if (noWorkFile.count(finalPath)) {
      error = "Permission denied";
      return nullptr;
    }
    const std::string path = finalPath + ".part";
    files.insert(path);
    writes[path] = 0;
    return std::make_unique<Work>(*this, path);
  }
  PublishResult Publish(IWorkFile& work, const std::string& finalPath,
                        const std::string& fingerprint) override {
    if (publishFails.count(finalPath)) return {Publication::Failed, "No space left on device"};
    if (!MayTakeName(finalPath, fingerprint)) return {Publication::NameTaken, ""};
    madeFrom[finalPath] = fingerprint;
    auto& w = dynamic_cast<Work&>(work);
    files.erase(w.Path());
    files.insert(finalPath);
    links.erase(finalPath);
    writes[finalPath] = writes[w.Path()];
    w.published_ = true;
    log.push_back("publish " + finalPath);
    return {Publication::Published, ""};
  }
  void RemoveStaleWorkFiles(const std::string& folder) override {
    log.push_back("clean " + folder);
  }
  static std::string WorkOf(const std::string& p) {
    const std::string part = ".part";
    return p.size() > part.size() && p.compare(p.size() - part.size(), part.size(), part) == 0
               ? p.substr(0, p.size() - part.size())
               : p;
  }
  // Windows names ignore letter case; a link names its target. Sources
  // exist unless they are named missing.
  FileIdentity Identify(const std::string& path) const override {
    std::string p = links.count(path) ? links.at(path) : path;
    FileIdentity id;
    id.Path = style == PathStyle::Windows ? AsciiLower(p) : p;
    auto has = [&](const std::set<std::string>& set) {
      for (const auto& e : set)
        if ((style == PathStyle::Windows ? AsciiLower(e) : e) == id.Path) return true;
      return false;
    };
    if (has(folders))
      id.Kind = FileKind::Folder;
    else if (has(specials))
      id.Kind = FileKind::Other;
    else if (has(files) ||
             (has(std::set<std::string>(sources.begin(), sources.end())) && !has(missing)))
      id.Kind = FileKind::Regular;
    if (id.Exists()) id.Inode = std::hash<std::string>()(id.Path);
    id.NoEntry = listsFolders && !id.Exists() && links.count(path) == 0;
    ++lookedUp[path];
    return id;
  }

 private:
  struct Timer {
    int Due;
    std::function<void()> Call;
    bool Done;
  };
  std::deque<std::function<void()>> loop_;
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace tarnick
