#include <gtest/gtest.h>

#include <algorithm>

#include "BatchWorld.h"
#include "engine/CommandLine.h"

namespace tarnick {
namespace {

TEST(BatchJob, OneFileOnePassReportsEveryStepInOrder) {
  BatchWorld w;
  BatchResult r = w.RunAll();
  // The preview, the side thumbnail and the conversion start together, the
  // two latter into work files; the preview is shown once its run has ended,
  // then deleted; the output and then its thumbnail take their names.
  const std::vector<std::string> expected{
      "started 1",
      "clean /out",
      "pass 0 1/1 a.avi -> a.mp4",
      "preview /opt/t/_thumb.jpg",
      "side /out/a.jpg.part",
      "convert /out/a.mp4.part pass 1",
      "preview 0 /opt/t/_thumb.jpg",
      "delete /opt/t/_thumb.jpg",
      "publish /out/a.mp4",
      "publish /out/a.jpg",
      "ended 0 done",
      "batch ended",
  };
  EXPECT_EQ(w.log, expected);
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_EQ(r.PassesRun, 1);
  EXPECT_TRUE(w.Exists("/out/a.mp4"));
  EXPECT_TRUE(w.Exists("/out/a.jpg"));
}

// A converted file whose side thumbnail is not saved says so, whatever
// kept it: no file for it, no picture, or its name taken or unwritable.
TEST(BatchJob, ALostSideThumbnailIsTold) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi", "/v/d.avi"};
  w.noWorkFile = {"/out/a.jpg"};
  w.publishFails = {"/out/c.jpg"};
  w.encoder = [&w](const EncoderRun& r) {
    w.files.insert(r.Output);
    ++w.writes[r.Output];
    // Another program takes d's thumbnail name while d converts.
    if (r.Source == "/v/d.avi") {
      w.files.insert("/out/d.jpg");
      w.foreign.insert("/out/d.jpg");
    }
    return RunOutcome{true, true, 0};
  };
  w.hangs = [](const EncoderRun& r) {
    // b's thumbnail never ends: the batch's end ends it.
    return r.Kind == EncoderRunKind::SideThumbnail && r.Source == "/v/b.avi";
  };
  w.RunAll();
  std::vector<std::string> lost;
  for (const std::string& line : w.log)
    if (line.rfind("thumbnail lost", 0) == 0) lost.push_back(line);
  std::sort(lost.begin(), lost.end());
  EXPECT_EQ(lost, (std::vector<std::string>{"thumbnail lost 0 no work file: Permission denied",
                                            "thumbnail lost 1 not made",
                                            "thumbnail lost 2 write error: No space left on device",
                                            "thumbnail lost 3 name taken"}));
  for (const char* converted : {"/out/a.mp4", "/out/b.mp4", "/out/c.mp4", "/out/d.mp4"})
    EXPECT_TRUE(w.Exists(converted)) << converted;
}

TEST(BatchJob, PassesFilesAndTheSideThumbnail) {
  struct Case {
    bool twoPass, side;
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases{
      {false, false, {"preview", "convert /out/a.mp4.part pass 1"}},
      {false, true, {"preview", "side /out/a.jpg.part", "convert /out/a.mp4.part pass 1"}},
      {true,
       false,
       {"preview", "convert /out/a.mp4.part pass 1", "preview", "convert /out/a.mp4.part pass 2"}},
      // The thumbnail comes with the pass that leaves the output.
      {true,
       true,
       {"preview", "convert /out/a.mp4.part pass 1", "preview", "side /out/a.jpg.part",
        "convert /out/a.mp4.part pass 2"}},
  };
  for (const Case& c : cases) {
    BatchWorld w;
    w.settings.TwoPass = c.twoPass;
    w.settings.SideThumbnail = c.side;
    BatchResult r = w.RunAll();
    std::vector<std::string> runs;
    for (auto& e : w.Only({"preview /", "side", "convert"}))
      runs.push_back(e.rfind("preview", 0) == 0 ? "preview" : e);
    EXPECT_EQ(runs, c.runs) << c.twoPass << c.side;
    EXPECT_EQ(r.PassesRun, c.twoPass ? 2 : 1);
  }
}

TEST(BatchJob, EveryFileOfTheListInOrderWithItsPosition) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
  w.settings.TwoPass = true;
  w.RunAll();
  EXPECT_EQ(w.Only({"pass "}),
            (std::vector<std::string>{"pass 0 1/2 a.avi -> a.mp4", "pass 0 2/2 a.avi -> a.mp4",
                                      "pass 1 1/2 b.avi -> b.mp4", "pass 1 2/2 b.avi -> b.mp4",
                                      "pass 2 1/2 c.avi -> c.mp4", "pass 2 2/2 c.avi -> c.mp4"}));
  EXPECT_EQ(w.Only({"started"}), std::vector<std::string>{"started 3"});
}

// The preview is looked for when its run has ended, and at most a second
// after it started: a late one is ended and removed, never shown for a
// later pass.
TEST(BatchJob, PreviewIsShownOnlyInItsOwnPass) {
  {
    BatchWorld w;
    w.previewWritten = false;
    BatchResult r = w.RunAll();
    EXPECT_TRUE(w.Only({"preview 0"}).empty());
    EXPECT_FALSE(r.AnyPassFailed);
    EXPECT_EQ(w.conversions.size(), 1u);
  }
  {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi"};
    bool first = true;
    w.hangs = [&](const EncoderRun& run) {
      if (run.Kind != EncoderRunKind::PreviewThumbnail || !first) return false;
      first = false;
      return true;
    };
    w.Start();
    w.Turn();
    // The conversion has ended; the pass waits for its preview.
    EXPECT_TRUE(w.Only({"ended"}).empty());
    w.Advance(999);
    EXPECT_TRUE(w.Only({"ended"}).empty());
    w.Advance(1);
    w.Turn();
    while (!w.ended) w.Advance(1000);
    // The late run is ended, and what it wrote goes, before the next file's
    // probe has answered: the next pass makes a preview of its own.
    EXPECT_EQ(w.Only({"preview 0", "preview 1", "terminate", "ended"}),
              (std::vector<std::string>{"terminate /opt/t/_thumb.jpg", "ended 0 done",
                                        "preview 1 /opt/t/_thumb.jpg", "ended 1 done"}));
    EXPECT_FALSE(w.Exists(w.preview));
  }
}

TEST(BatchJob, LeftoverPreviewOfAnEarlierRunIsDeletedAndThePassGoesOn) {
  BatchWorld w;
  w.files.insert(w.preview);
  w.previewWritten = false;
  BatchResult r = w.RunAll();
  // Shown (the window finds it broken and leaves its picture clear), then gone.
  EXPECT_FALSE(w.Exists(w.preview));
  EXPECT_FALSE(r.AnyPassFailed);
}

TEST(BatchJob, FailureReasonsAreDecidedOnceAndTheBatchGoesOn) {
  struct Case {
    const char* name;
    std::function<RunOutcome(BatchWorld&, const EncoderRun&)> run;
    PassFailure failure;
    std::string detail;
  };
  auto writes = [](BatchWorld& w, const EncoderRun& r) {
    w.files.insert(r.Output);
    ++w.writes[r.Output];
  };
  const std::vector<Case> cases{
      {"crash",
       [&](BatchWorld& w, const EncoderRun& r) {
         writes(w, r);
         return RunOutcome{true, false, 11};
       },
       PassFailure::EncoderCrashed, ""},
      // The encoder's own words, not ffmpeg's "Conversion failed!".
      {"exit code",
       [&](BatchWorld& w, const EncoderRun& r) {
         writes(w, r);
         RunOutcome o{true, true, 1};
         o.LastWords = "[libx264] Incomplete MB-tree stats file.";
         return o;
       },
       PassFailure::ExitCode, "[libx264] Incomplete MB-tree stats file."},
      // The encoder's words are never read: a full disk shows as a cut file.
      {"output cannot be named",
       [&](BatchWorld& w, const EncoderRun& r) {
         writes(w, r);
         w.publishFails.insert("/out/a.mp4");
         w.publishFails.insert("/out/c.mp4");
         return RunOutcome{true, true, 0};
       },
       PassFailure::WriteError, "No space left on device"},
      // A name taken meanwhile gives the next free number: here every one.
      {"other programs' files took every name meanwhile",
       [&](BatchWorld& w, const EncoderRun& r) {
         writes(w, r);
         const std::string final = BatchWorld::WorkOf(r.Output);
         const std::string stem = final.substr(0, final.size() - 4);
         for (int n = 1; n < 1000; ++n) {
           const std::string name = n == 1 ? final : stem + " (" + std::to_string(n) + ").mp4";
           w.files.insert(name);
           w.foreign.insert(name);
         }
         return RunOutcome{true, true, 0};
       },
       PassFailure::OutputNameTaken, ""},
      {"no output",
       [](BatchWorld&, const EncoderRun&) {
         return RunOutcome{true, true, 0};
       },
       PassFailure::NoOutput, ""},
      {"no index",
       [&](BatchWorld& w, const EncoderRun& r) {
         writes(w, r);
         w.broken.insert(r.Output);
         return RunOutcome{true, true, 0};
       },
       PassFailure::IncompleteOutput, ""},
  };
  for (const Case& c : cases) {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
    w.encoder = [&](const EncoderRun& r) {
      if (r.Source == "/v/b.avi") {
        writes(w, r);
        return RunOutcome{true, true, 0};
      }
      return c.run(w, r);
    };
    BatchResult r = w.RunAll();
    EXPECT_EQ(r.End, BatchEnd::Completed) << c.name;
    EXPECT_TRUE(r.AnyPassFailed) << c.name;
    EXPECT_EQ(w.conversions.size(), 3u) << c.name;
    // A failed file leaves nothing that looks converted, and no work file.
    EXPECT_EQ(w.writes["/out/a.mp4"] + w.writes["/out/c.mp4"], 0) << c.name;
    EXPECT_FALSE(w.Exists("/out/a.mp4.part") || w.Exists("/out/c.mp4.part")) << c.name;
    EXPECT_TRUE(w.Exists("/out/b.mp4")) << c.name;
    ASSERT_EQ(w.results.size(), 3u);
    EXPECT_EQ(w.results[0].Failure, c.failure) << c.name;
    EXPECT_EQ(w.results[0].Detail, c.detail) << c.name;
    EXPECT_EQ(w.results[1].End, PassEnd::Done) << c.name;
  }
}

// Runs write only their work file: a failed or cancelled file drops it and
// leaves whatever stood at the output's name (an earlier output of the
// program included) byte for byte.
TEST(BatchJob, FailedOrCancelledFileDropsItsWorkFileAndTouchesNothingElse) {
  struct Case {
    const char* name;
    bool twoPass;
    bool earlier;    // an earlier output of the program is there
    bool broken;     // the failing run leaves its file without an index
    bool cancelled;  // the run is cancelled instead of failing
    RunOutcome failing;
  };
  const std::vector<Case> cases{
      {"crash", false, false, false, false, {true, false, 0}},
      {"crash over an earlier output", false, true, false, false, {true, false, 0}},
      {"exit 1", false, true, false, false, {true, true, 1}},
      {"no index", false, true, true, false, {true, true, 0}},
      {"second pass fails", true, true, false, false, {true, true, 1}},
      {"cancelled", false, true, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchWorld w;
    w.settings.TwoPass = c.twoPass;
    const std::string out = "/out/a.mp4", work = "/out/a.mp4.part";
    if (c.earlier) w.files.insert({out, "/out/a.jpg"});
    const std::size_t failingRun = c.twoPass ? 2 : 1;
    w.encoder = [&](const EncoderRun& r) {
      const bool fails = w.conversions.size() == failingRun;
      w.files.insert(r.Output);
      ++w.writes[r.Output];
      if (fails && c.broken) w.broken.insert(r.Output);
      return fails ? c.failing : RunOutcome{true, true, 0};
    };
    w.hangs = [&](const EncoderRun& r) {
      return c.cancelled && r.Kind == EncoderRunKind::Conversion;
    };
    w.Start();
    if (c.cancelled) {
      w.Turn();
      EXPECT_TRUE(w.job->Cancel());
    }
    while (!w.ended) w.Turn(), w.Advance(1000);
    EXPECT_EQ(w.ended->AnyPassFailed, !c.cancelled);
    EXPECT_EQ(w.Exists(out), c.earlier);
    EXPECT_EQ(w.writes[out], 0);
    EXPECT_EQ(w.writes["/out/a.jpg"], 0) << "the thumbnail goes with its output";
    EXPECT_FALSE(w.Exists(work));
    EXPECT_EQ(w.Only({"drop " + work}).size(), 1u);
    EXPECT_TRUE(w.Only({"delete /out", "publish"}).empty());
  }
}

TEST(BatchJob, WorkFileThatCannotBeMadeFailsThatFileAlone) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.noWorkFile.insert("/out/a.mp4");
  BatchResult r = w.RunAll();
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_EQ(w.results.size(), 2u);
  EXPECT_EQ(w.results[0].Failure, PassFailure::WriteError);
  EXPECT_EQ(w.results[0].Detail, "Permission denied");
  EXPECT_EQ(w.Outputs(), std::vector<std::string>{"/out/b.mp4.part"});
  EXPECT_TRUE(w.Exists("/out/b.mp4"));
}

TEST(BatchJob, EncoderThatCannotStartEndsTheBatch) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.encoderMissing = true;
  BatchResult r = w.RunAll();
  EXPECT_EQ(r.End, BatchEnd::EncoderMissing);
  EXPECT_EQ(w.conversions.size(), 1u);
  EXPECT_FALSE(r.AnyPassFailed);  // the message names this case alone
  ASSERT_EQ(w.results.size(), 1u);
  EXPECT_EQ(w.results[0].Failure, PassFailure::EncoderNotStarted);
}

TEST(BatchJob, OutputFolderThatCannotBeMadeEndsTheBatchNamingIt) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.noOutputFolder = true;
  BatchResult r = w.RunAll();
  EXPECT_EQ(r.End, BatchEnd::NoOutputFolder);
  EXPECT_EQ(r.OutputFolder, "/out");
  EXPECT_FALSE(r.AnyPassFailed);  // its own message, not the one of unsupported files
  EXPECT_TRUE(w.probed.empty());
  EXPECT_TRUE(w.conversions.empty());
  EXPECT_TRUE(w.results.empty());
  EXPECT_EQ(w.log.back(), "batch ended");
}

TEST(BatchJob, FailureOutsideThePassesEndsTheBatchAsAborted) {
  BatchWorld w;
  w.settings.OutputFolder = "";  // the folder cannot be made
  BatchResult r = w.RunAll();
  EXPECT_EQ(r.End, BatchEnd::Aborted);
  EXPECT_TRUE(w.conversions.empty());
  EXPECT_EQ(w.log.back(), "batch ended");
}

TEST(BatchJob, EmptySourceListDoesNothingAtAll) {
  BatchWorld w;
  w.sources.clear();
  w.Start();
  w.Turn();
  EXPECT_FALSE(w.job->Running());
  EXPECT_EQ(w.job->Result().End, BatchEnd::NothingToDo);
  EXPECT_TRUE(w.log.empty());
}

TEST(BatchJob, CancelRemovesWhatTheFilesRunsWroteAndEndsTheBatch) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
  w.hangs = [](const EncoderRun& r) {
    return r.Source == "/v/b.avi" && r.Kind != EncoderRunKind::PreviewThumbnail;
  };
  w.Start();
  for (int i = 0; i < 5; ++i) w.Turn(), w.Advance(1000);
  ASSERT_TRUE(w.Running(EncoderRunKind::Conversion));
  EXPECT_TRUE(w.job->Cancel());
  EXPECT_TRUE(w.job->Cancel());  // a second click is the same cancel
  w.Turn();
  ASSERT_TRUE(w.ended);
  EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);
  EXPECT_FALSE(w.ended->AnyPassFailed);
  EXPECT_EQ(w.conversions.size(), 2u);
  EXPECT_TRUE(w.Exists("/out/a.mp4"));
  EXPECT_TRUE(w.Exists("/out/a.jpg"));
  EXPECT_FALSE(w.Exists("/out/b.mp4"));
  EXPECT_FALSE(w.Exists("/out/b.jpg"));  // its thumbnail run was ended, its file dropped
  EXPECT_EQ(w.Only({"terminate", "drop"}),
            (std::vector<std::string>{"terminate /out/b.mp4.part", "drop /out/b.mp4.part",
                                      "terminate /out/b.jpg.part", "drop /out/b.jpg.part"}));
  EXPECT_EQ(w.results.back().End, PassEnd::Cancelled);
  EXPECT_FALSE(w.job->Cancel());  // nothing left to cancel
}

TEST(BatchJob, CancelWithoutARunningConversionChangesNothing) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.hangs = [](const EncoderRun& r) {
    return r.Source == "/v/a.avi" && r.Kind == EncoderRunKind::PreviewThumbnail;
  };
  w.Start();
  w.Turn();
  // The conversion has ended; the pass waits for its preview.
  EXPECT_FALSE(w.job->Cancel());
  while (!w.ended) w.Advance(1000);
  EXPECT_EQ(w.ended->End, BatchEnd::Completed);
  EXPECT_TRUE(w.Exists("/out/a.mp4"));
  EXPECT_TRUE(w.Exists("/out/b.mp4"));
}

TEST(BatchJob, StopEndsTheRunAndStartsNoFurtherPass) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.settings.TwoPass = true;
  w.hangs = [](const EncoderRun& r) { return r.Kind == EncoderRunKind::Conversion; };
  w.Start();
  w.Turn();
  w.job->Stop();
  w.Turn();
  while (!w.ended) w.Advance(1000);
  EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);
  EXPECT_EQ(w.conversions.size(), 1u);
  EXPECT_FALSE(w.Exists("/out/a.mp4"));
}

TEST(BatchJob, ThumbnailsThatNeverEndAreEndedAfterTheBatch) {
  BatchWorld w;
  w.hangs = [](const EncoderRun& r) { return r.Kind == EncoderRunKind::SideThumbnail; };
  w.Start();
  w.Turn();
  w.Advance(1000);
  EXPECT_FALSE(w.ended);  // the batch waits for its thumbnail
  w.Advance(9000);
  w.Advance(1000);
  ASSERT_TRUE(w.ended);
  EXPECT_EQ(w.ended->End, BatchEnd::Completed);
  EXPECT_EQ(w.Only({"terminate", "drop"}),
            (std::vector<std::string>{"terminate /out/a.jpg.part", "drop /out/a.jpg.part"}));
  EXPECT_FALSE(w.Exists("/out/a.jpg"));  // ended by force: no thumbnail
  EXPECT_TRUE(w.Exists("/out/a.mp4"));
}

// Several jobs share one plan: each file goes to the first job that asks,
// in list order, with the names the plan gave.
TEST(BatchJob, JobsShareOnePlanFileByFile) {
  BatchWorld w;
  w.sources = {"/a/x.avi", "/b/x.avi", "/c/x.avi", "/v/d.avi"};
  w.settings.TwoPass = true;
  w.settings.SideThumbnail = false;
  PlanQueue queue(w.Plan());
  queue.LeaveOut(1);
  BatchJob one(queue, w, w, w, w), two(queue, w, w, w, w);
  one.Start();
  two.Start();
  w.Turn();
  for (int i = 0; i < 20 && (one.Running() || two.Running()); ++i) w.Advance(1000);
  EXPECT_FALSE(one.Running() || two.Running());
  std::vector<std::string> outputs = w.Outputs();
  std::sort(outputs.begin(), outputs.end());
  EXPECT_EQ(outputs, (std::vector<std::string>{"/out/d.mp4.part", "/out/d.mp4.part",
                                               "/out/x (3).mp4.part", "/out/x (3).mp4.part",
                                               "/out/x.mp4.part", "/out/x.mp4.part"}));
  for (const char* out : {"/out/d.mp4", "/out/x.mp4", "/out/x (3).mp4"}) EXPECT_TRUE(w.Exists(out));
}

TEST(BatchJob, ThrowingStepInsideAPassFailsOnlyThatPass) {
  struct Throwing : BatchWorld {
    void PassStarted(const PlannedPass& p) override {
      BatchWorld::PassStarted(p);
      if (p.Source == "/v/a.avi") throw Exception("no");
    }
  } w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  BatchResult r = w.RunAll();
  ASSERT_EQ(w.conversions.size(), 1u);
  EXPECT_EQ(w.conversions[0].Source, "/v/b.avi");
  EXPECT_TRUE(r.AnyPassFailed);
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_EQ(w.results[0].Failure, PassFailure::Unexpected);
}

// Each source is looked into once, before its first pass, and every run of
// it is built from what was found; a file that is no video, or cannot be
// read, ends before any run and the batch goes on.
TEST(BatchJob, EachSourceIsProbedOnceAndDecidesItsRuns) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/song.mp3", "/v/bad.avi", "/v/b.avi"};
  w.settings.TwoPass = true;
  const auto video = w.prober;
  w.prober = [&](const std::string& source) {
    if (source == "/v/song.mp3") {
      SourceProbe p;
      p.Verdict = ProbeVerdict::NoVideo;
      p.AudioStream = 0;
      return p;
    }
    if (source == "/v/bad.avi") return UnreadableSource("Invalid data found");
    SourceProbe p = video(source);
    if (source == "/v/b.avi") p.Fields = FieldOrder::Interlaced;
    return p;
  };
  BatchResult r = w.RunAll();
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_TRUE(r.AnyPassFailed);  // the window's end message is due
  EXPECT_EQ(w.probed,
            (std::vector<std::string>{"/v/a.avi", "/v/song.mp3", "/v/bad.avi", "/v/b.avi"}));
  // Only the videos ran, both passes with the probe of their own source.
  ASSERT_EQ(w.conversions.size(), 4u);
  for (const EncoderRun& run : w.conversions) {
    EXPECT_EQ(run.Probe.Verdict, ProbeVerdict::Video);
    EXPECT_EQ(run.Probe.Fields == FieldOrder::Interlaced, run.Source == "/v/b.avi");
  }
  for (auto& run : w.runs) EXPECT_EQ(run->Asked.Probe.Verdict, ProbeVerdict::Video);
  ASSERT_EQ(w.results.size(), 8u);
  for (int pass : {2, 3}) {
    EXPECT_EQ(w.results[pass].End, PassEnd::Refused);
    EXPECT_EQ(w.results[pass].Refusal, PassRefusal::NoVideo);
  }
  for (int pass : {4, 5}) {
    EXPECT_EQ(w.results[pass].Failure, PassFailure::ProbeFailed);
    EXPECT_EQ(w.results[pass].Detail, "Invalid data found");
    EXPECT_FALSE(w.results[pass].Run.Started);
  }
  EXPECT_TRUE(w.Exists("/out/a.mp4"));
  EXPECT_TRUE(w.Exists("/out/b.mp4"));
  for (const char* none : {"/out/song.mp4", "/out/song.jpg", "/out/bad.mp4", "/out/bad.jpg"})
    EXPECT_FALSE(w.Exists(none)) << none;
}

// A whole MP4 far shorter than its source was cut short all the same: it
// fails and takes no name. Near the source's length, or with a source of
// unknown length, it is done.
TEST(BatchJob, OutputFarShorterThanItsSourceFails) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi", "/v/d.avi", "/v/e.avi"};
  w.seconds = {{"/out/a.mp4", 3.0},
               {"/out/b.mp4", 9.2},
               {"/out/c.mp4", 3.0},
               {"/out/d.mp4", 0.5},
               {"/out/e.mp4", 10.0}};
  const auto video = w.prober;
  w.prober = [&](const std::string& source) {
    SourceProbe p = video(source);
    if (source == "/v/c.avi") p.DurationSeconds.reset();
    if (source == "/v/d.avi") p.DurationSeconds = 1.5;    // a short clip may lose a frame
    if (source == "/v/e.avi") p.DurationSeconds = 1e308;  // a report's nonsense
    return p;
  };
  BatchResult r = w.RunAll();
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_EQ(w.results.size(), 5u);
  EXPECT_EQ(w.results[0].Failure, PassFailure::ShortOutput);
  EXPECT_EQ(w.results[0].Detail, "3.0 s of 10.0 s");
  // A number no person reads in full is given in three digits.
  EXPECT_EQ(w.results[4].Detail, "10.0 s of 1e+308 s");
  w.results.pop_back();
  EXPECT_FALSE(w.Exists("/out/a.mp4"));
  EXPECT_FALSE(w.Exists("/out/a.jpg"));
  for (int i : {1, 2, 3}) EXPECT_EQ(w.results[i].End, PassEnd::Done) << i;
}

// The next file is looked into while this one converts, once: its passes
// start from that answer, or wait for it when it has not come yet, and a
// cancel ends that wait like any probe.
TEST(BatchJob, TheNextFileIsProbedWhileThisOneConverts) {
  {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
    w.hangs = [](const EncoderRun& run) {
      return run.Kind == EncoderRunKind::Conversion && run.Source == "/v/a.avi";
    };
    w.Start();
    w.Turn();
    EXPECT_EQ(w.job->State(), JobState::Converting);
    EXPECT_EQ(w.probed, (std::vector<std::string>{"/v/a.avi", "/v/b.avi"}));
    EXPECT_TRUE(w.job->Cancel());
    w.Turn();
    ASSERT_TRUE(w.ended.has_value());
    EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);
    EXPECT_EQ(w.probed, (std::vector<std::string>{"/v/a.avi", "/v/b.avi"}));
  }
  {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi", "/v/c.avi"};
    w.settings.TwoPass = true;
    BatchResult r = w.RunAll();
    EXPECT_EQ(r.End, BatchEnd::Completed);
    EXPECT_EQ(w.probed, (std::vector<std::string>{"/v/a.avi", "/v/b.avi", "/v/c.avi"}));
    EXPECT_EQ(w.conversions.size(), 6u);
  }
  {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi"};
    w.hangingProbes = {"/v/b.avi"};
    w.Start();
    for (int i = 0; i < 5; ++i) {
      w.Turn();
      w.Advance(1000);
    }
    EXPECT_EQ(w.job->State(), JobState::Probing);
    EXPECT_EQ(w.probed, (std::vector<std::string>{"/v/a.avi", "/v/b.avi"}));
    EXPECT_TRUE(w.job->Cancel());
    w.Turn();
    ASSERT_TRUE(w.ended.has_value());
    EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);
    EXPECT_TRUE(w.probeTerminated);
    ASSERT_EQ(w.results.size(), 2u);
    EXPECT_EQ(w.results[0].End, PassEnd::Done);
    EXPECT_EQ(w.results[1].End, PassEnd::Cancelled);
    EXPECT_TRUE(w.Exists("/out/a.mp4"));
  }
}

// A probe that does not answer is ended by a cancel or a quit; nothing has
// been written, so the cancel always succeeds.
TEST(BatchJob, CancelWhileTheProbeRunsEndsItAndTheBatch) {
  for (bool stop : {false, true}) {
    BatchWorld w;
    w.sources = {"/v/a.avi", "/v/b.avi"};
    w.probeHangs = true;
    w.Start();
    w.Turn();
    EXPECT_TRUE(w.job->Running());
    if (stop)
      w.job->Stop();
    else
      EXPECT_TRUE(w.job->Cancel());
    w.Turn();
    ASSERT_TRUE(w.ended.has_value()) << stop;
    EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);
    EXPECT_TRUE(w.probeTerminated);
    EXPECT_TRUE(w.runs.empty());
    EXPECT_EQ(w.probed, std::vector<std::string>{"/v/a.avi"});
    ASSERT_EQ(w.results.size(), 1u);
    EXPECT_EQ(w.results[0].End, PassEnd::Cancelled);
  }
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// The job's states as the table in the architecture notes gives them.
TEST(BatchJob, StatesFollowTheTable) {
  BatchWorld w;
  w.probeHangs = true;
  EXPECT_EQ(BatchJob(*std::make_unique<PlanQueue>(w.Plan()), w, w, w, w).State(), JobState::Idle);
  w.Start();
  EXPECT_EQ(w.job->State(), JobState::Probing);
  EXPECT_TRUE(w.job->Cancel());  // a cancel while probing always succeeds
  EXPECT_TRUE(w.job->Cancelling());
  w.Turn();
  EXPECT_EQ(w.job->State(), JobState::Ended);
  EXPECT_EQ(w.ended->End, BatchEnd::Cancelled);

  BatchWorld slow;
  slow.hangs = [](const EncoderRun& r) { return r.Kind == EncoderRunKind::PreviewThumbnail; };
  slow.Start();
  slow.Turn();
  // The conversion has ended; the preview gets its second.
  EXPECT_EQ(slow.job->State(), JobState::Settling);
  slow.Advance(BatchJob::PreviewWaitMs);
  EXPECT_EQ(slow.job->State(), JobState::Ended);
  EXPECT_EQ(slow.ended->End, BatchEnd::Completed);

  BatchWorld hanging;
  hanging.hangs = [](const EncoderRun& r) { return r.Kind != EncoderRunKind::Conversion; };
  hanging.Start();
  hanging.Turn();
  EXPECT_EQ(hanging.job->State(), JobState::Settling);
  hanging.Advance(BatchJob::PreviewWaitMs);
  // Decided, but its side thumbnail still runs: the batch ends with it.
  EXPECT_EQ(hanging.job->State(), JobState::Ending);
  EXPECT_FALSE(hanging.ended.has_value());
  hanging.Advance(10000);
  EXPECT_EQ(hanging.job->State(), JobState::Ended);
  EXPECT_TRUE(hanging.ended.has_value());
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// A whole MP4 of sound alone is no conversion: it fails and takes no name.
TEST(BatchJob, OutputWithoutVideoFails) {
  BatchWorld w;
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.soundOnly = {"/out/a.mp4"};
  BatchResult r = w.RunAll();
  EXPECT_TRUE(r.AnyPassFailed);
  ASSERT_EQ(w.results.size(), 2u);
  EXPECT_EQ(w.results[0].Failure, PassFailure::NoVideoOutput);
  EXPECT_FALSE(w.Exists("/out/a.mp4"));
  EXPECT_EQ(w.results[1].End, PassEnd::Done);
  EXPECT_TRUE(w.Exists("/out/b.mp4"));
}

}  // namespace
}  // namespace tarnick
