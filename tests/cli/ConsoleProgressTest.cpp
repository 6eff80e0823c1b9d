#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/CliTestHelpers.h"
#include "cli/ConsoleProgress.h"
#include "cli/Reasons.h"
#include "platform/EncoderProgress.h"

namespace tarnick {
namespace {

TEST(ProgressReport, FollowsOutTimeAcrossCutLines) {
  ProgressReport r;
  r.Feed("frame=10\nout_time_us=1500");
  EXPECT_FALSE(r.OutTimeSeconds());  // the line is not complete yet
  r.Feed("000\r\nout_time_ms=1500000\nprogress=continue\n");
  ASSERT_TRUE(r.OutTimeSeconds());
  EXPECT_DOUBLE_EQ(*r.OutTimeSeconds(), 1.5);
  EXPECT_FALSE(r.Ended());
  r.Feed("out_time_us=N/A\nout_time_us=-5\nout_time_us=2250000\nprogress=end\n");
  EXPECT_DOUBLE_EQ(*r.OutTimeSeconds(), 2.25);
  EXPECT_TRUE(r.Ended());
}

TEST(ProgressReport, LastErrorLine) {
  EXPECT_EQ(LastNonEmptyLine("$ ffmpeg -i a\nInput #0\nbad.avi: Invalid data found\r\n\n  \n"),
            "bad.avi: Invalid data found");
  EXPECT_EQ(LastNonEmptyLine("frame=1\rframe=2\r"), "frame=2");
  EXPECT_EQ(LastNonEmptyLine("\n\n"), "");
  EXPECT_EQ(LastNonEmptyLine("only"), "only");
}

// The events of a batch of two files of two passes, as a job reports them.
class ConsoleProgressTest : public ::testing::Test {
 protected:
  ConsoleProgressTest() { Report(false); }
  void Terminal() { Report(true); }
  void Report(bool terminal, std::function<int()> columns = {}, int passes = 2) {
    own_ = std::make_unique<BatchReport>(
        ReportStreams{&out_, &out_, nullptr, terminal, std::move(columns)}, 2, passes,
        [this] { return now_; });
  }
  static PlannedPass Pass(int i, const std::string& name, int pass) {
    PlannedPass p;
    p.FileIndex = i;
    p.Pass = pass;
    p.Passes = 2;
    p.Source = "/v/" + name + ".avi";
    p.Output = "/o/" + name + ".mp4";
    return p;
  }
  static RunProgress At(std::optional<double> encoded, std::optional<double> length = {}) {
    RunProgress r;
    r.EncodedSeconds = encoded;
    r.DurationSeconds = length;
    return r;
  }
  static PassResult Done() {
    PassResult r;
    r.Run.Started = r.Run.NormalExit = true;
    r.Run.ExitCode = 0;
    return r;
  }
  void Start(ConsoleProgress& v, const PlannedPass& p) {
    v.PassStarted(p);
    v.ConversionStarted(p, {"ffmpeg"}, "/out/.tarnick-abc123.mp4");
  }

  std::ostringstream out_;
  double now_ = 100;
  std::unique_ptr<BatchReport> own_;
  BatchReport& report() { return *own_; }
};

TEST_F(ConsoleProgressTest, PipeGetsOneLinePerFinishedPass) {
  ConsoleProgress v(report());
  const std::string log = ::testing::TempDir() + "/console-log.txt";
  Start(v, Pass(0, "a", 1));
  v.Progress(Pass(0, "a", 1), At(std::nullopt, 10.0));
  now_ += 2;
  v.Progress(Pass(0, "a", 1), At(5));
  now_ += 2;
  v.PassEnded(Pass(0, "a", 1), Done());
  Start(v, Pass(0, "a", 2));
  now_ += 65;
  v.PassEnded(Pass(0, "a", 2), Done());
  Start(v, Pass(1, "b", 1));
  PassResult failed = Done();
  failed.End = PassEnd::Failed;
  failed.Failure = PassFailure::ExitCode;
  failed.Run.ExitCode = 1;
  failed.Run.LogPath = log;
  failed.Detail = "b.avi: Invalid data found when processing input";
  v.PassEnded(Pass(1, "b", 1), failed);
  report().Finish();
  EXPECT_EQ(out_.str(),
            "[1/2] a.avi -> a.mp4  pass 1/2  done in 0:04\n"
            "[1/2] a.avi -> a.mp4  pass 2/2  done in 1:05\n"
            "[2/2] b.avi -> b.mp4  pass 1/2  failed after 0:00\n");
  ASSERT_EQ(report().Records().size(), 2u);
  EXPECT_EQ(report().Records()[0].Verdict, FileVerdict::Converted);
  EXPECT_EQ(report().Records()[0].Output, "/o/a.mp4");
  EXPECT_EQ(report().Records()[1].Verdict, FileVerdict::Failed);
  // The summary names the file; the reason does not say it again.
  EXPECT_EQ(report().Records()[1].Reason, "Invalid data found when processing input");
  EXPECT_EQ(report().Records()[1].LogPath, log);
}

TEST_F(ConsoleProgressTest, TerminalLineUpdatesInPlaceWithPercentAndTimeLeft) {
  Terminal();
  ConsoleProgress v(report());
  const PlannedPass a = Pass(0, "a", 1);
  Start(v, a);
  v.Progress(a, At(std::nullopt, 20.0));
  out_.str("");
  now_ += 0.1;
  v.Progress(a, At(1));  // too soon after the last drawing: skipped
  now_ += 4.9;
  v.Progress(a, At(5));  // a quarter in 5 s: 15 s left
  now_ += 5;
  v.Progress(a, At(10));
  // The file's line, and below it the whole batch's with its speed.
  const std::string in = "\r\x1b[K[1/2] a.avi -> a.mp4  pass 1/2  ";
  const std::string all = "\n\r\x1b[Kall: 0/2 files  ";
  const std::string up = "\r\x1b[1A";
  EXPECT_EQ(out_.str(), up + in + "25%  0:15 left" + all + "6%  1:15 left  1.0x" + up + in +
                            "50%  0:10 left" + all + "12%  1:10 left  1.0x");
  out_.str("");
  v.PassEnded(a, Done());
  EXPECT_EQ(out_.str(), up + in + "done in 0:10\n\x1b[J");
}

// The lines a terminal shows of what was written to it: cursor and erase
// sequences dropped, split where the cursor goes back or down.
std::vector<std::string> Shown(const std::string& out) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && std::isdigit(static_cast<unsigned char>(out[i]))) ++i;
      continue;
    }
    if (out[i] == '\r' || out[i] == '\n') {
      if (!lines.back().empty()) lines.emplace_back();
      continue;
    }
    lines.back() += out[i];
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

// Columns of the names used here: ASCII, "…", and kana and kanji (which
// take two).
int Columns(const std::string& line) {
  int n = 0;
  for (unsigned char c : line) {
    if (c < 0x80)
      ++n;
    else if (c >= 0xE3 && c <= 0xE9)
      n += 2;
    else if ((c & 0xC0) != 0x80)
      ++n;
  }
  return n;
}

// Two files running side by side (two jobs), then the first one done: at
// every width every line fits, the name gives way in its middle and the
// number, pass and state stay whole.
TEST_F(ConsoleProgressTest, TerminalLinesFitTheWidth) {
  for (const std::string& name : {std::string("holiday-2025-summer-trip-to-the-coast-part-one"),
                                  std::string("夏休みの思い出・海辺の旅行その一")}) {
    for (int width : {40, 55, 70}) {
      SCOPED_TRACE(name + " at " + std::to_string(width));
      out_.str("");
      Report(true, [&width] { return width; });
      ConsoleProgress v(report());
      const PlannedPass a = Pass(0, name, 1);
      const PlannedPass b = Pass(1, name + "2", 1);
      Start(v, a);
      v.Progress(a, At(std::nullopt, 20.0));
      Start(v, b);
      v.Progress(b, At(std::nullopt, 40.0));
      now_ += 5;
      v.Progress(a, At(5));
      v.Progress(b, At(2));
      now_ += 5;
      v.PassEnded(a, Done());
      report().Finish();

      const std::string label = name + ".avi -> " + name + ".mp4";
      bool sawProgress = false, sawDone = false;
      for (const std::string& line : Shown(out_.str())) {
        SCOPED_TRACE(line);
        EXPECT_LE(Columns(line), width - 1);
        for (const std::string& state :
             {std::string("25%  0:15 left"), std::string("done in 0:10")}) {
          const std::string tail = "  pass 1/2  " + state;
          if (line.rfind("[1/2] ", 0) != 0 || line.size() < tail.size() ||
              line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            continue;
          (state[0] == '2' ? sawProgress : sawDone) = true;
          // The label is its own start and end around "…".
          const std::string shown = line.substr(6, line.size() - 6 - tail.size());
          const std::size_t cut = shown.find("…");
          ASSERT_NE(cut, std::string::npos);
          const std::string head = shown.substr(0, cut), end = shown.substr(cut + 3);
          EXPECT_EQ(label.compare(0, head.size(), head), 0);
          EXPECT_EQ(label.compare(label.size() - end.size(), end.size(), end), 0);
          EXPECT_NE(end.find(".mp4"), std::string::npos);
          EXPECT_FALSE(head.empty());
          EXPECT_GE(Columns(line), width - 2);  // no room given away
        }
      }
      EXPECT_TRUE(sawProgress) << out_.str();
      EXPECT_TRUE(sawDone) << out_.str();
    }
  }
}

// The width is asked at each drawing: a resized terminal counts at once.
TEST_F(ConsoleProgressTest, ResizedTerminalCountsFromTheNextDrawing) {
  int width = 70;
  Report(true, [&width] { return width; });
  ConsoleProgress v(report());
  const PlannedPass a = Pass(0, "holiday-2025-summer-trip-to-the-coast-part-one", 1);
  Start(v, a);
  v.Progress(a, At(std::nullopt, 20.0));
  const auto widest = [this] {
    int most = 0;
    for (const std::string& line : Shown(out_.str())) most = std::max(most, Columns(line));
    return most;
  };
  EXPECT_EQ(widest(), 69);
  width = 40;
  out_.str("");
  now_ += 5;
  v.Progress(a, At(5));
  EXPECT_EQ(widest(), 39);
}

// Lines for a pipe are never cut, whatever width is set.
TEST_F(ConsoleProgressTest, PipeLinesStayWhole) {
  Report(false, [] { return 40; });
  ConsoleProgress v(report());
  const PlannedPass a = Pass(0, "夏休みの思い出・海辺の旅行その一", 1);
  Start(v, a);
  now_ += 10;
  v.PassEnded(a, Done());
  EXPECT_EQ(out_.str(),
            "[1/2] 夏休みの思い出・海辺の旅行その一.avi -> 夏休みの思い出・海辺の旅行その一.mp4  "
            "pass 1/2  done in 0:10\n");
}

// The whole batch's share and time left count seconds of the sources (once
// per pass), not files: a short file done and a long one a quarter in is
// not half of the batch, and the batch ends no sooner than its running file.
TEST_F(ConsoleProgressTest, BatchTimeLeftWeighsFilesByTheirLength) {
  struct Case {
    int Passes;
    double ShortLength;  // 0: no file before the long one
    double ShortTook;    // per pass
    double LongRan;
    double LongEncoded;
    std::string Own;  // the long file's state
    std::string All;
  };
  const Case cases[] = {
      // 2 + 15 of 62 s in 6 s.
      {1, 2, 1, 5, 15, "25%  0:15 left", "all: 1/2 files  27%  0:16 left  2.8x"},
      // Two passes: 4 + 15 of 124 s in 7 s.
      {2, 2, 1, 5, 15, "25%  0:15 left", "all: 1/2 files  15%  0:39 left  2.7x"},
      // The short file went fast: at the pace of the batch 0:28 would be
      // left, but the long file alone needs 0:30.
      {1, 2, 0.5, 10, 15, "25%  0:30 left", "all: 1/2 files  27%  0:30 left  1.6x"},
      // The file not started is taken to be as long as the one known:
      // 15 of 120 s in 5 s.
      {1, 0, 0, 5, 15, "25%  0:15 left", "all: 0/2 files  12%  0:35 left  3.0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.All);
    now_ = 100;
    out_.str("");
    Report(true, {}, c.Passes);
    ConsoleProgress v(report());
    int index = 0;
    if (c.ShortLength > 0) {
      for (int pass = 1; pass <= c.Passes; ++pass) {
        const PlannedPass s = Pass(0, "short", pass);
        Start(v, s);
        v.Progress(s, At(std::nullopt, c.ShortLength));
        now_ += c.ShortTook;
        v.PassEnded(s, Done());
      }
      index = 1;
    }
    const PlannedPass l = Pass(index, "long", 1);
    Start(v, l);
    v.Progress(l, At(std::nullopt, 60.0));
    now_ += c.LongRan;
    v.Progress(l, At(c.LongEncoded));
    const std::vector<std::string> lines = Shown(out_.str());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "[" + std::to_string(index + 1) +
                                           "/2] long.avi -> long.mp4  pass 1/" +
                                           std::to_string(c.Passes) + "  " + c.Own);
    EXPECT_EQ(lines.back(), c.All);
  }
}

TEST_F(ConsoleProgressTest, UnknownLengthShowsTimeEncoded) {
  Terminal();
  ConsoleProgress v(report());
  Start(v, Pass(0, "a", 1));
  now_ += 1;
  v.Progress(Pass(0, "a", 1), At(75));
  EXPECT_NE(out_.str().find("pass 1/2  1:15 encoded"), std::string::npos) << out_.str();
}

// The second pass knows the length from the first.
TEST_F(ConsoleProgressTest, SecondPassKnowsTheLength) {
  Terminal();
  ConsoleProgress v(report());
  Start(v, Pass(0, "a", 1));
  v.Progress(Pass(0, "a", 1), At(std::nullopt, 20.0));
  v.PassEnded(Pass(0, "a", 1), Done());
  Start(v, Pass(0, "a", 2));
  now_ += 5;
  v.Progress(Pass(0, "a", 2), At(5));
  EXPECT_NE(out_.str().find("pass 2/2  25%"), std::string::npos) << out_.str();
}

// A pass that failed before its run started tells no time: there was none.
TEST_F(ConsoleProgressTest, FailureBeforeTheRunTellsNoTime) {
  ConsoleProgress v(report());
  now_ = 1.7e9;  // a clock that started long ago
  v.PassStarted(Pass(0, "a", 1));
  PassResult f;
  f.End = PassEnd::Failed;
  f.Failure = PassFailure::WriteError;
  f.Detail = "Permission denied";
  v.PassEnded(Pass(0, "a", 1), f);
  report().Finish();
  EXPECT_EQ(out_.str(),
            "[1/2] a.avi -> a.mp4  pass 1/2  the output could not be written: Permission denied\n");
  EXPECT_EQ(report().Records()[0].Verdict, FileVerdict::Failed);
}

TEST_F(ConsoleProgressTest, RefusedPassFailuresAndACancelSayWhy) {
  ConsoleProgress v(report());
  PlannedPass refused = Pass(0, "a", 1);
  refused.Source = refused.Output = "/o/a.mp4";
  v.PassStarted(refused);
  PassResult r;
  r.End = PassEnd::Refused;
  r.Failure = PassFailure::Refused;
  r.Refusal = PassRefusal::OutputIsSource;
  v.PassEnded(refused, r);
  EXPECT_EQ(report().Records()[0].Verdict, FileVerdict::Refused);
  EXPECT_EQ(report().Records()[0].Reason, "not converted: the output would replace the source");
  Start(v, Pass(1, "b", 1));
  PassResult cancelled;
  cancelled.End = PassEnd::Cancelled;
  v.PassEnded(Pass(1, "b", 1), cancelled);
  report().Finish();
  EXPECT_EQ(report().Records()[1].Verdict, FileVerdict::Cancelled);
  EXPECT_NE(out_.str().find("[2/2] b.avi -> b.mp4  pass 1/2  cancelled\n"), std::string::npos);

  struct Case {
    PassFailure failure;
    int exitCode;
    std::string words;
  };
  for (const Case& c : std::vector<Case>{
           {PassFailure::EncoderCrashed, 0, "the encoder crashed"},
           {PassFailure::NoOutput, 0, "the encoder wrote no output"},
           {PassFailure::IncompleteOutput, 0,
            "the output is no complete MP4 (cut short or without its index)"},
           {PassFailure::EncoderNotStarted, 0, "the encoder could not be started"},
           // An encoder that left no words of its own: its exit code.
           {PassFailure::ExitCode, 3, "the encoder ended with exit code 3"},
       }) {
    PassResult f = Done();
    f.End = PassEnd::Failed;
    f.Failure = c.failure;
    f.Run.ExitCode = c.exitCode;
    f.Run.LogPath = "/nonexistent/log";
    EXPECT_EQ(FailureText(f), c.words);
  }
  PassResult full = Done();
  full.Failure = PassFailure::WriteError;
  full.Detail = "No space left on device";
  EXPECT_EQ(FailureText(full), "the output could not be written: No space left on device");
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

TEST(EncoderMessages, DurationLineOfTheInput) {
  EXPECT_EQ(ParseDurationLine("  Duration: 00:01:02.50, start: 0.000000, bitrate: 1205 kb/s"),
            62.5);
  EXPECT_EQ(ParseDurationLine("  Duration: 01:00:00.00, start: 0.0"), 3600.0);
  EXPECT_EQ(ParseDurationLine("  Duration: N/A, start: 0.000000, bitrate: N/A"), std::nullopt);
  EXPECT_EQ(ParseDurationLine("  Duration: 00:00:00.00, start: 0.0"), std::nullopt);
  // A file named so is no duration line.
  EXPECT_EQ(ParseDurationLine("Input #0, avi, from 'Duration: 00:00:09.00.avi':"), std::nullopt);
}

TEST(EncoderMessages, LogDurationFollowsTheGrowingLog) {
  test::ScratchDir dir;
  const std::string log = dir.Write("log.txt", "earlier run\n  Duration: 00:09:00.00, start: 0\n");
  const auto start = std::filesystem::file_size(log);
  LogDuration d(log, start);
  EXPECT_EQ(d.Poll(), std::nullopt);
  std::ofstream(log, std::ios::app) << "$ ffmpeg -i a.avi\nInput #0, avi, from 'a.avi':\n  Durat";
  EXPECT_EQ(d.Poll(), std::nullopt);
  EXPECT_FALSE(d.Done());
  std::ofstream(log, std::ios::app) << "ion: 00:00:30.00, start: 0.000000\n";
  EXPECT_EQ(d.Poll(), 30.0);
  EXPECT_TRUE(d.Done());
  // Past the input without a length: no more looking.
  LogDuration none(log, std::filesystem::file_size(log));
  std::ofstream(log, std::ios::app) << "  Duration: N/A, start: 0\nStream mapping:\n";
  EXPECT_EQ(none.Poll(), std::nullopt);
  EXPECT_TRUE(none.Done());
}

TEST(BatchReportText, ReasonWithoutThePathSaidTwice) {
  const struct {
    const char* Reason;
    const char* Source;
    const char* Expected;
  } cases[] = {
      {"/v/b.avi: Invalid data found", "/v/b.avi", "Invalid data found"},
      {"b.avi: Invalid data found", "/v/b.avi", "Invalid data found"},
      {"the encoder crashed", "/v/b.avi", "the encoder crashed"},
      {"/v/b.avi.part: Invalid", "/v/b.avi", "/v/b.avi.part: Invalid"},
      {"b.avi: ", "/v/b.avi", "b.avi: "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BatchReport::WithoutPath(c.Reason, c.Source), c.Expected) << c.Reason;
}

}  // namespace
}  // namespace tarnick
