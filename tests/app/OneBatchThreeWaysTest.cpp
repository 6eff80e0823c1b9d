#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>

#include <algorithm>
#include <map>
#include <sstream>

#include "app/BatchDriver.h"
#include "app/BatchWait.h"
#include "cli/CliApp.h"
#include "cli/CliBatch.h"
#include "platform/ProgramPlaces.h"
#include "support/FakeEncoder.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

using namespace testsupport;

// One input through the window's batch, the console's and the dry run:
// the same files reach the encoder with the same words, and every file
// gets the same verdict and count from each.
class OneBatchThreeWays : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = enc_.Path("out");
    sources_ = {enc_.MakeFile("a.avi"), enc_.MakeFile("b.avi", "probe:audio"),
                enc_.MakeFile("c.avi"), enc_.MakeFile("d.avi", "probe:unreadable"),
                enc_.Path("e.avi")};
    ::mkfifo(sources_[4].c_str(), 0600);  // refused: no regular file
    std::ofstream(enc_.Path("profile.txt"))
        << "First,mp4,320x240,LIBX264,15fps,384kbps,AAC,24000Hz,64kbps\n";
  }

  struct Said {
    int Code = 0;
    std::string Out, Err;
  };
  Said Cli(std::vector<std::string> args) {
    std::ostringstream out, err;
    CliEnvironment env{PortablePlaces(enc_.Folder()), out, err, false};
    args.insert(args.begin(), {"--size", "320x240", "--codec", "libx264", "--fps", "15",
                               "--video-kbps", "384", "--rate", "24000", "--audio-kbps", "64",
                               "--one-pass", "--no-thumbnail", "--jobs", "1", "--output", out_});
    args.insert(args.end(), sources_.begin(), sources_.end());
    Said s;
    s.Code = RunCli(args, env);
    s.Out = out.str();
    s.Err = err.str();
    return s;
  }

  // The conversions the encoder ran since `from`, as source -> words, with
  // the work file named by the output it becomes and no progress report.
  std::map<std::string, std::string> Conversions(std::size_t from) const {
    std::map<std::string, std::string> runs;
    const auto all = enc_.WorkRuns();
    for (std::size_t i = from; i < all.size(); ++i)
      if (std::find(all[i].Args.begin(), all[i].Args.end(), "-vcodec") != all[i].Args.end())
        runs[all[i].Args[1]] = Normal(all[i].Args);
    return runs;
  }
  // The words of a run with the work file named by the output it becomes
  // (a work file is ".tarnick-<random>.mp4" beside its output) and no
  // progress report.
  std::string Normal(std::vector<std::string> words) const {
    auto progress = std::find(words.begin(), words.end(), "-progress");
    if (progress != words.end()) words.erase(progress, progress + 3);  // "-nostats" with it
    // A run writes into the work file the program holds, by its descriptor.
    if (words.size() > 2 && words.back().rfind("/dev/fd/", 0) == 0 &&
        words[words.size() - 3] == "-f") {
      words.erase(words.end() - 3, words.end() - 1);
      words.back() = out_ + "/.tarnick-held.mp4";
    }
    std::string& output = words.back();
    const std::string folder = output.substr(0, output.rfind('/') + 1);
    if (output.compare(folder.size(), 9, ".tarnick-") == 0) {
      const std::string& source = words[1];
      const std::string name = source.substr(source.rfind('/') + 1);
      output = folder + name.substr(0, name.rfind('.')) + ".mp4";
    }
    std::string line;
    for (const std::string& w : words) line += w + " ";
    return line;
  }
  // A line as a shell reads it: words apart at blanks, '...' kept whole.
  static std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
      if (c == '\'') {
        quoted = !quoted;
        any = true;
      } else if (c == ' ' && !quoted) {
        if (any) words.push_back(word);
        word.clear();
        any = false;
      } else {
        word += c;
        any = true;
      }
    }
    if (any) words.push_back(word);
    return words;
  }

  FakeEncoderFolder enc_;
  ScopedEnv fail_{"FAKE_FFMPEG_FAIL_NAME", "c.avi"};
  std::string out_;
  std::vector<std::string> sources_;
};

TEST_F(OneBatchThreeWays, SameRunsCountsAndVerdicts) {
  // The window.
  DialogRecorder dialogs;
  TBatchDriver driver;
  BatchRequest request;
  request.Sources = sources_;
  request.Settings.SideThumbnail = false;
  request.Settings.OutputFolder = out_;
  request.EncoderFolder = enc_.Folder();
  apptest::RunBatch(driver, request);
  ASSERT_NE(driver.LastResult(), nullptr);
  const SessionResult window = *driver.LastResult();
  auto windowRuns = Conversions(0);
  std::vector<FileVerdict> verdicts;
  for (const FileOutcome& f : window.Files) verdicts.push_back(f.Verdict);
  using V = FileVerdict;
  EXPECT_EQ(verdicts, (std::vector<V>{V::Converted, V::Skipped, V::Failed, V::Failed, V::Refused}));
  EXPECT_EQ(window.Counts, (BatchCounts{1, 2, 1, 1, 0, 0}));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);  // the one end message

  // The console, on the same input.
  const std::size_t before = enc_.WorkRuns().size();
  const Said cli = Cli({});
  EXPECT_EQ(cli.Code, ExitFailed) << cli.Err;
  EXPECT_EQ(cli.Code, ExitCodeOf(window, 0));
  EXPECT_NE(cli.Out.find(SummaryLine(window.Counts) + "\n"), std::string::npos) << cli.Out;
  EXPECT_EQ(SummaryLine(window.Counts), "1 converted, 3 failed, 1 skipped");
  for (const auto& [source, words] : Conversions(before)) EXPECT_EQ(words, windowRuns[source]);
  ASSERT_EQ(windowRuns.size(), 2u);  // a, and c which fails when it runs

  // The dry run: the runs the console made, by their final names, and the
  // same verdicts for every file whose fate is known before a run.
  const Said dry = Cli({"--dry-run"});
  EXPECT_EQ(dry.Code, ExitFailed);
  std::map<std::string, std::string> dryRuns;
  std::istringstream lines(dry.Out);
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> words = ShellWords(line);
    if (std::find(words.begin(), words.end(), "-vcodec") != words.end())
      dryRuns[words[2]] = Normal(std::vector<std::string>(words.begin() + 1, words.end()));
  }
  for (const auto& [source, words] : dryRuns) EXPECT_EQ(words, windowRuns[source]);
  EXPECT_EQ(dryRuns.size(), windowRuns.size());
  for (std::size_t i : {1u, 3u, 4u})
    EXPECT_NE(dry.Err.find(sources_[i] + ": "), std::string::npos) << dry.Err;
  for (std::size_t i : {0u, 2u}) EXPECT_EQ(dry.Err.find(sources_[i] + ": "), std::string::npos);
}

}  // namespace
}  // namespace tarnick
