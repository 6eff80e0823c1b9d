/*
 * Tests drive a BatchSession from start to end inside a simulated BatchWorld, which is handed to
 * the session in several roles and subscribed to it. SessionWorld copies the world's fields into a
 * SessionInput and gives each job a WorldRunner that forwards to the world and tags started runs
 * with that job's log path. Run then alternates Turn and Advance until the session stops. Each
 * test first bends the world's prober, encoder or flags, then checks per-file verdicts, counts,
 * kept logs and which files remain.
 */
#include <gtest/gtest.h>

#include "engine/BatchSession.h"
#include "engine/BatchWorld.h"

namespace tarnick {
namespace {

// A job's runner: the world's encoder under the name of the job's log.
class WorldRunner : public IEncoderRunner {
 public:
  WorldRunner(BatchWorld& world, std::string log) : world_(world), log_(std::move(log)) {}
  // Ended is moved out before calls.Ended is replaced, because the wrapper captures it by value
  // and calls it with a copy of the outcome. Only an outcome with Started set gets this job's
  // LogPath, so a run that never started names no log.
  std::unique_ptr<IEncoderProcess> Start(const EncoderRun& run, Callbacks calls) override {
    auto ended = std::move(calls.Ended);
    // The log is captured as a copy, so the wrapper never reads back through the runner.
    calls.Ended = [ended, log = log_](const RunOutcome& o) {
      RunOutcome logged = o;
      if (o.Started) logged.LogPath = log;
      ended(logged);
    };
    return world_.Start(run, std::move(calls));
  }
  std::unique_ptr<IEncoderProcess> Probe(const std::string& source,
                                         std::function<void(const SourceProbe&)> done) override {
    return world_.Probe(source, std::move(done));
  }
  std::string EncoderSearchText() const override { return world_.EncoderSearchText(); }

 private:
  // The runner only refers to the world, so the world must outlive every runner the session holds.
  BatchWorld& world_;
  std::string log_;
};

struct SessionWorld : BatchWorld {
  std::vector<std::string> missingPaths;
  std::set<int> named;
  int jobs = 1;
  LogPolicy logs = LogPolicy::KeepFailed;
  std::unique_ptr<BatchSession> session;
  int endedCalls = 0;

  // The session is kept in the world, so a second Make replaces the first. Subscribe and OnEnded
  // are set before Start, so the start and end events reach this world.
  BatchSession& Make() {
    SessionInput in;
    in.Sources = sources;
    in.Settings = settings;
    in.ScratchFolder = scratch;
    in.MissingPaths = missingPaths;
    in.Named = named;
    in.Jobs = jobs;
    in.Logs = logs;
    session = std::make_unique<BatchSession>(
        std::move(in),
        [this](int job) {
          // The job index is zero-based, so job 0 logs to "/logs/job-1.log". The factory registers
          // the log in files, so later tests can see whether the session removed or kept it.
          const std::string log = "/logs/job-" + std::to_string(job + 1) + ".log";
          files.insert(log);
          return JobRunner{std::make_unique<WorldRunner>(*this, log), log};
        },
        *this, *this, style);
    session->Subscribe(*this);
    session->OnEnded = [this](const SessionResult&) { ++endedCalls; };
    return *session;
  }
  // Run allows at most 100 rounds and advances only while the session still runs. EXPECT_FALSE
  // catches a session that never ends. The returned reference points into the session, so it is
  // valid only while the world lives.
  const SessionResult& Run() {
    Make().Start();
    for (int i = 0; i < 100 && session->Running(); ++i) {
      Turn();
      if (session->Running()) Advance(1000);
    }
    EXPECT_FALSE(session->Running());
    return session->Result();
  }
  // Verdicts come in the order of Result().Files, and the tests compare them position by position
  // with sources.
  std::vector<FileVerdict> Verdicts() const {
    std::vector<FileVerdict> v;
    for (const FileOutcome& f : session->Result().Files) v.push_back(f.Verdict);
    return v;
  }
};

using V = FileVerdict;

TEST(BatchSession, EveryFileGetsItsVerdictAndTheCountsFollow) {
  for (int jobs : {1, 2}) {
    SessionWorld w;
    w.jobs = jobs;
    // The counts below trace as follows: a and e are converted, b fails, c is refused as a
    // non-regular file, d is skipped for no video, none are cancelled, and the last 1 goes with
    // the one missing path.
    w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.fifo", "/v/d.wav", "/v/e.avi"};
    w.specials = {"/v/c.fifo"};
    w.missingPaths = {"/v/gone.avi"};
    w.prober = [base = w.prober](const std::string& s) {
      SourceProbe p = base(s);
      if (s == "/v/d.wav") p.Verdict = ProbeVerdict::NoVideo;
      return p;
    };
    w.encoder = [&w](const EncoderRun& r) {
      // The encoder returns exit code 1 without writing an output, and the session reports this as
      // PassFailure::ExitCode.
      if (r.Source == "/v/b.avi") return RunOutcome{true, true, 1};
      w.files.insert(r.Output);
      ++w.writes[r.Output];
      return RunOutcome{true, true, 0};
    };
    const SessionResult& r = w.Run();
    EXPECT_EQ(r.End, BatchEnd::Completed) << jobs;
    EXPECT_EQ(w.Verdicts(),
              (std::vector<V>{V::Converted, V::Failed, V::Refused, V::Skipped, V::Converted}))
        << jobs;
    EXPECT_EQ(r.Counts, (BatchCounts{2, 1, 1, 1, 0, 1})) << jobs;
    EXPECT_FALSE(r.Succeeded());
    EXPECT_TRUE(r.AnyNotConverted());
    // Each file's deciding pass stays typed to the end.
    ASSERT_NE(r.Files[1].Result, nullptr);
    EXPECT_EQ(r.Files[1].Result->Failure, PassFailure::ExitCode);
    EXPECT_EQ(r.Files[2].Result->Refusal, PassRefusal::NotRegularFile);
    EXPECT_EQ(r.Files[3].Result->Refusal, PassRefusal::NoVideo);
    // A converted file carries no deciding pass at all.
    EXPECT_EQ(r.Files[0].Result, nullptr);
    // The start and end are told once, whatever the number of jobs.
    EXPECT_EQ(w.Only({"started"}).size(), 1u) << jobs;
    EXPECT_EQ(w.Only({"batch ended"}).size(), 1u) << jobs;
    EXPECT_EQ(w.endedCalls, 1) << jobs;
    // Only a log that holds a failed run is kept.
    ASSERT_EQ(r.KeptLogs.size(), 1u) << jobs;
    EXPECT_EQ(w.files.count(r.KeptLogs[0]), 1u);
    // With two jobs, each job has its own log. Only the log of the job that ran b is kept, and the
    // other is removed, so exactly one of the two remains.
    if (jobs == 2) {
      EXPECT_EQ(w.files.count("/logs/job-1.log") + w.files.count("/logs/job-2.log"), 1u);
    }
  }
}

TEST(BatchSession, AllConvertedOrSkippedForWhatTheyAreSucceeds) {
  SessionWorld w;
  w.sources = {"/v/a.avi", "/v/d.wav"};
  w.prober = [base = w.prober](const std::string& s) {
    SourceProbe p = base(s);
    if (s == "/v/d.wav") p.Verdict = ProbeVerdict::NoVideo;
    return p;
  };
  const SessionResult& r = w.Run();
  EXPECT_EQ(r.Counts, (BatchCounts{1, 0, 0, 1, 0, 0}));
  EXPECT_TRUE(r.Succeeded());
  EXPECT_TRUE(r.KeptLogs.empty());
  // The factory created this log, and under KeepFailed a batch with no failure removes it.
  EXPECT_EQ(w.files.count("/logs/job-1.log"), 0u);
  // The window's message still names a file it could not convert.
  EXPECT_TRUE(r.AnyNotConverted());
}

// The output must last as long as its source, within a fiftieth of it or
// a second. When the encoder said the source is damaged, the output keeps
// what it gave and the file is counted apart; else a short one failed.
TEST(BatchSession, AShortOutputIsTheDamagedSourcesOrAFailure) {
  SessionWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi", "/v/d.avi", "/v/e.avi"};
  // The source lasts 10 s, as the damage entry shows, so the tolerance is 1 s. An output of 9.0 s
  // passes, while 8.5 s and 6.0 s are short.
  w.seconds = {{"/out/a.mp4", 6.0},
               {"/out/b.mp4", 6.0},
               {"/out/c.mp4", 10.0},
               {"/out/d.mp4", 8.5},
               {"/out/e.mp4", 9.0}};
  w.encoder = [&w](const EncoderRun& r) {
    w.files.insert(r.Output);
    ++w.writes[r.Output];
    RunOutcome o{true, true, 0};
    // It ends early, or decodes with errors.
    o.SourceDamaged = r.Source == "/v/a.avi" || r.Source == "/v/c.avi";
    return o;
  };
  const SessionResult& r = w.Run();
  EXPECT_EQ(w.Verdicts(),
            (std::vector<V>{V::Damaged, V::Failed, V::Damaged, V::Failed, V::Converted}));
  EXPECT_EQ(r.Counts.Converted, 1);
  EXPECT_EQ(r.Counts.Damaged, 2);
  EXPECT_EQ(r.Counts.Failed, 2);
  ASSERT_TRUE(r.Files[0].Result && r.Files[0].Result->Damage);
  EXPECT_EQ(*r.Files[0].Result->Damage, (SourceDamage{6.0, 10.0}));
  EXPECT_EQ(SecondsOf(*r.Files[0].Result->Damage), "6.0 s of 10.0 s");
  // c's output has full length, so its damage entry records no output seconds.
  EXPECT_EQ(*r.Files[2].Result->Damage, (SourceDamage{std::nullopt, 10.0}));
  EXPECT_EQ(r.Files[1].Result->Failure, PassFailure::ShortOutput);
  EXPECT_EQ(r.Files[3].Result->Failure, PassFailure::ShortOutput);
  // What a damaged source gave is kept; a failed output is not.
  for (const char* kept : {"/out/a.mp4", "/out/c.mp4", "/out/e.mp4"})
    EXPECT_EQ(w.files.count(kept), 1u) << kept;
  for (const char* gone : {"/out/b.mp4", "/out/d.mp4"}) EXPECT_EQ(w.files.count(gone), 0u) << gone;
  EXPECT_FALSE(r.Succeeded());
  EXPECT_TRUE(r.AnyNotConverted());
}

// A damaged source alone fails the batch; a file without video that the
// user named itself does too, one found in a folder does not.
TEST(BatchSession, DamageAndANamedFileWithoutVideoAreNoSuccess) {
  // Indices in named are positions in sources, so {0} names a.avi and {1} names d.wav.
  auto run = [](std::set<int> named, bool damaged) {
    SessionWorld w;
    w.sources = {"/v/a.avi", "/v/d.wav"};
    w.named = std::move(named);
    w.prober = [base = w.prober](const std::string& s) {
      SourceProbe p = base(s);
      if (s == "/v/d.wav") p.Verdict = ProbeVerdict::NoVideo;
      return p;
    };
    w.encoder = [&w, damaged](const EncoderRun& r) {
      w.files.insert(r.Output);
      ++w.writes[r.Output];
      RunOutcome o{true, true, 0};
      o.SourceDamaged = damaged;
      return o;
    };
    return w.Run().Succeeded();
  };
  EXPECT_TRUE(run({}, false));
  EXPECT_TRUE(run({0}, false));
  EXPECT_FALSE(run({1}, false));
  EXPECT_FALSE(run({}, true));
}

// Another run, of another source of the same name, takes the output's
// name while this file converts: this output takes the next free number,
// its thumbnail beside it, and the other keeps its bytes.
TEST(BatchSession, ANameTakenMeanwhileGivesTheNextNumber) {
  SessionWorld w;
  // The second source's own output name is "a (2).mp4", which reserves that name in the batch.
  w.sources = {"/v/a.avi", "/w/a (2).avi"};
  w.settings.SideThumbnail = true;
  w.encoder = [&w](const EncoderRun& r) {
    w.files.insert(r.Output);
    ++w.writes[r.Output];
    // While a.avi converts, a foreign a.mp4 and a.jpg appear, so that name is no longer free when
    // the output is placed.
    if (r.Source == "/v/a.avi")
      for (const char* other : {"/out/a.mp4", "/out/a.jpg"}) {
        w.files.insert(other);
        w.foreign.insert(other);
      }
    return RunOutcome{true, true, 0};
  };
  const SessionResult& r = w.Run();
  EXPECT_EQ(w.Verdicts(), (std::vector<V>{V::Converted, V::Converted}));
  // "a (2).mp4" is the second file's: the first takes the number after it.
  EXPECT_EQ(r.Files[0].Output, "/out/a (3).mp4");
  EXPECT_EQ(r.Files[1].Output, "/out/a (2).mp4");
  for (const char* made : {"/out/a (3).mp4", "/out/a (3).jpg", "/out/a (2).mp4", "/out/a (2).jpg"})
    EXPECT_EQ(w.madeFrom.count(made), 1u) << made;
  // The foreign a.mp4 never appears in madeFrom as this session's output.
  EXPECT_EQ(w.madeFrom.count("/out/a.mp4"), 0u);
  EXPECT_TRUE(r.Succeeded());
}

TEST(BatchSession, KeepAllKeepsEveryLog) {
  SessionWorld w;
  w.logs = LogPolicy::KeepAll;
  const SessionResult& r = w.Run();
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.KeptLogs, std::vector<std::string>{"/logs/job-1.log"});
  EXPECT_EQ(w.files.count("/logs/job-1.log"), 1u);
}

TEST(BatchSession, ACancelCountsTheFileAndWhatWasNotReached) {
  SessionWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
  // Only b's conversion hangs, so a can finish and b is caught mid-run.
  w.hangs = [](const EncoderRun& r) {
    return r.Kind == EncoderRunKind::Conversion && r.Source == "/v/b.avi";
  };
  // One Turn and Advance lets a convert and b start. The ASSERT checks that b's conversion is
  // running before the cancel.
  w.Make().Start();
  w.Turn();
  w.Advance(1000);
  ASSERT_TRUE(w.Running(EncoderRunKind::Conversion));
  EXPECT_TRUE(w.session->Cancel());
  w.Turn();
  w.Advance(1000);
  const SessionResult& r = w.session->Result();
  EXPECT_FALSE(w.session->Running());
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  // b is cancelled while running, and c is cancelled without ever starting. Both count under the
  // fifth field.
  EXPECT_EQ(w.Verdicts(), (std::vector<V>{V::Converted, V::Cancelled, V::Cancelled}));
  EXPECT_EQ(r.Counts, (BatchCounts{1, 0, 0, 0, 2, 0}));
  EXPECT_FALSE(r.Succeeded());
  // Cancelled files do not count as not converted.
  EXPECT_FALSE(r.AnyNotConverted());
}

TEST(BatchSession, WithoutItsFolderEveryFileFails) {
  SessionWorld w;
  w.jobs = 2;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  // Without an output folder no conversion is run, yet the session still reports the folder it
  // wanted, and OnEnded fires once.
  w.noOutputFolder = true;
  const SessionResult& r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::NoOutputFolder);
  EXPECT_EQ(r.OutputFolder, "/out");
  EXPECT_EQ(r.Counts, (BatchCounts{0, 2, 0, 0, 0, 0}));
  EXPECT_TRUE(w.conversions.empty());
  EXPECT_EQ(w.endedCalls, 1);
}

TEST(BatchSession, AMissingEncoderFailsTheRest) {
  SessionWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.encoderMissing = true;
  const SessionResult& r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::EncoderMissing);
  EXPECT_EQ(r.Counts, (BatchCounts{0, 2, 0, 0, 0, 0}));
  // The search text passes through WorldRunner to the world's own text.
  EXPECT_EQ(w.session->EncoderSearchText(), "/opt/t/ffmpeg, PATH");
}

TEST(BatchSession, FilesLeftOutAreSkippedAndNeverRun) {
  SessionWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.Make();
  // LeaveOut is called before Start, so file 0 is never probed or encoded.
  w.session->LeaveOut(0, LeftOut::OutputExists);
  w.session->Start();
  for (int i = 0; i < 20 && w.session->Running(); ++i) {
    w.Turn();
    w.Advance(1000);
  }
  const SessionResult& r = w.session->Result();
  EXPECT_EQ(r.Files[0].LeftOutBy, LeftOut::OutputExists);
  EXPECT_EQ(w.Verdicts(), (std::vector<V>{V::Skipped, V::Converted}));
  // The only output the world saw is b's, under its .part name.
  EXPECT_EQ(w.Outputs(), std::vector<std::string>{"/out/b.mp4.part"});
  EXPECT_TRUE(r.Succeeded());
}

TEST(BatchSession, AnEmptyListIsNothingToDo) {
  SessionWorld w;
  // With no sources, the world's log stays empty, and OnEnded still fires exactly once.
  w.sources.clear();
  const SessionResult& r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::NothingToDo);
  EXPECT_EQ(w.endedCalls, 1);
  EXPECT_TRUE(w.log.empty());
}

}  // namespace
}  // namespace tarnick
