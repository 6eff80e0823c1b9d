/*
 * Tests of the command-line program's dry run, preset listing, path intake, help and option
 * parsing. Most tests use the CliDryRun fixture. It writes the test presets and a non-video clip
 * into a scratch folder, installs the fake encoder as the program folder's tools, and runs the
 * program in-process through RunIn, then compares the exit code, stdout and stderr.
 * CliDryRunAdapted adds an environment variable for the fake encoder and clears it after each
 * test, and ShellWords lets a test split printed command lines the way a shell would.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cli/CliApp.h"
#include "cli/CliTestHelpers.h"
#include "cli/Intake.h"
#include "cli/Options.h"
#include "engine/CommandLine.h"
#include "engine/EncoderTable.h"
#include "platform/Volumes.h"
#include "support/Described.h"
#include "support/SharedRuleCases.h"

namespace tarnick {
namespace {

class CliDryRun : public ::testing::Test {
 protected:
  // The bin folder is the program folder of every Run, so presets and any settings file are looked
  // up there.
  void SetUp() override {
    dir_.Write("bin/profile.txt", test::TestPresets);
    clip_ = dir_.Write("videos/clip one.avi", "not really a video");
    // The dry run looks into its sources as the run does: the fake encoder
    // and its probe say each is a video.
    test::InstallFakeEncoder(dir_.Path("bin"));
  }
  // Arguments go to RunCli unchanged, and the program folder is always the scratch bin.
  test::CliRun Run(std::vector<std::string> args) { return test::RunIn(dir_.Path("bin"), args); }

  // Builds by hand the settings the first test preset gives (30 fps, 384 kbps video, 96 kbps
  // audio), so the expected text comes from the engine's own Described and not from the CLI under
  // test.
  ConversionSettings FirstPreset(const std::string& outputFolder) const {
    ConversionSettings s;
    SetFrameSizeRow(s, 1);
    s.Codec = VideoCodec::H264;
    s.FrameRate = 30;
    s.VideoKbps = 384;
    SetSampleRateRow(s, 1);
    s.AudioKbps = 96;
    s.OutputFolder = outputFolder;
    return s;
  }

  test::ScratchDir dir_;
  std::string clip_;
};

TEST_F(CliDryRun, OnePassLineIsTheEngineText) {
  const std::string out = dir_.Path("never made");
  // The output folder does not exist yet, and the dry run must leave it that way.
  test::CliRun r = Run({"--dry-run=described", "--output", out, clip_});
  ASSERT_EQ(r.Code, ExitConverted) << r.Err;
  ConversionSettings s = FirstPreset(out);
  const std::string output = MakeOutputPath(NativePathStyle, out, clip_);
  // The two trailing arguments are the number of passes and the pass number, here a single pass,
  // pass 1.
  EXPECT_EQ(r.Out, test::Described(NativePathStyle, s, clip_, output, 1, 1) + "\n");
  EXPECT_EQ(r.Err, "");
  // Nothing was made or written.
  EXPECT_FALSE(std::filesystem::exists(out));
  // Neither a thumbnail nor a settings file may appear in the program folder after a dry run.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("bin/_thumb.jpg")));
  EXPECT_FALSE(std::filesystem::exists(dir_.Path("bin/Tarnick.ini")));
}

TEST_F(CliDryRun, TwoPassesPerFileInBatchOrderWithNumberedDuplicates) {
  // Same stem as the clip but a different extension: both would be named "clip one.mp4", so the
  // later one in sorted order gets " (2)".
  const std::string other = dir_.Write("more/clip one.mkv", "x");
  const std::string first = dir_.Write("more/a.avi", "x");
  const std::string out = dir_.Path("out");
  // The trailing "/" on the output folder must not double the separator in the expected names.
  test::CliRun r =
      Run({"--dry-run=described", "--two-pass", "--output", out + "/", clip_, dir_.Path("more")});
  ASSERT_EQ(r.Code, ExitConverted) << r.Err;
  ConversionSettings s = FirstPreset(out);
  s.TwoPass = true;
  // Sorted as a whole: more/a.avi, more/clip one.mkv, videos/clip one.avi.
  const std::string a = out + "/a.mp4", mkv = out + "/clip one.mp4",
                    avi = out + "/clip one (2).mp4";
  std::vector<std::string> expected;
  // Each source in sorted order, and for each of them pass 1 and then pass 2.
  for (auto [source, output] : {std::pair{first, a}, {other, mkv}, {clip_, avi}})
    for (int pass : {1, 2})
      expected.push_back(test::Described(NativePathStyle, s, source, output, 2, pass));
  EXPECT_EQ(test::Lines(r.Out), expected);
}

TEST_F(CliDryRun, SourceThatWouldBeItsOwnOutputIsNotRun) {
  const std::string mp4 = dir_.Write("videos/own.mp4", "x");
  test::CliRun r = Run({"--dry-run=described", "--output", dir_.Path("videos"), mp4});
  EXPECT_EQ(r.Out, "");
}

// A path that names no entry is named with its reason and fails the exit
// code; "/" names none, as in the window, though it exists.
// Paths given relative to the current folder name the outputs their full
// forms name and run the same lines: the same file by both spellings shares
// its output, and a name the user's own file holds is passed over.
TEST_F(CliDryRun, RelativePathsNameWhatTheirFullFormsName) {
  dir_.Write("videos/more/clip two.avi", "not really a video");
  // The user's own file takes "clip one.mp4", so the clip must be given another name and this file
  // left alone.
  dir_.Write("out/clip one.mp4", "the user's own");
  const std::filesystem::path old = std::filesystem::current_path();
  // The relative run needs the scratch folder as its current folder, and it is put back before the
  // full-path run.
  std::filesystem::current_path(dir_.Path());
  const test::CliRun relative =
      Run({"--dry-run", "--output", "out", "videos/clip one.avi", "videos/"});
  std::filesystem::current_path(old);
  const test::CliRun full = Run({"--dry-run", "--output", dir_.Path("out"),
                                 dir_.Path("videos/clip one.avi"), dir_.Path("videos")});
  ASSERT_EQ(full.Code, 0) << full.Err;
  EXPECT_EQ(relative.Code, full.Code);
  // The list is sorted by its text, so the runs come in another order.
  auto sorted = [](const std::string& text) {
    std::vector<std::string> lines = test::Lines(text);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  EXPECT_EQ(sorted(relative.Out), sorted(full.Out));
  const std::string out = dir_.Path("out/");
  const auto count = [&](const std::string& name) {
    std::size_t n = 0;
    // Counts non-overlapping matches. "clip one (2).mp4" does not contain "clip one.mp4", so the
    // last check counts only the plain name.
    for (std::size_t at = 0; (at = full.Out.find(out + name, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  // Two matches, because the clip is given once by name and once through its folder, and both runs
  // share the one output.
  EXPECT_EQ(count("clip one (2).mp4"), 2u) << full.Out;
  EXPECT_EQ(count("clip two.mp4"), 1u) << full.Out;
  EXPECT_EQ(count("clip one.mp4"), 0u) << full.Out;
}

// A missing file and the root folder in two spellings each give their own reason.
TEST_F(CliDryRun, MissingPathIsNamedAndFailsTheExitCode) {
  struct Case {
    std::string path, reason;
  } cases[] = {
      {dir_.Path("gone.avi"), "no such file or folder"},
      {"/", "not a file or folder to convert"},
      {"//", "not a file or folder to convert"},
  };
  for (const Case& c : cases) {
    // The good clip is still run, so exactly one line reaches stdout, and the bad path alone
    // reaches stderr.
    test::CliRun r = Run({"--dry-run=described", c.path, clip_});
    EXPECT_EQ(r.Code, ExitFailed) << c.path;
    EXPECT_EQ(test::Lines(r.Out).size(), 1u) << c.path;
    EXPECT_EQ(test::Lines(r.Err),
              std::vector<std::string>{"tarnick-cli: " + c.path + ": " + c.reason})
        << r.Err;
  }
}

TEST_F(CliDryRun, UsageErrorsRunNothing) {
  // In order: no path at all, a rate that is no number, a preset past the four in the test list, a
  // missing settings file and a missing profile.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run=described"},
        {"--dry-run=described", "--fps", "x", clip_},
        {"--dry-run=described", "--preset", "9", clip_},
        {"--dry-run=described", "--settings", dir_.Path("no.ini"), clip_},
        {"--dry-run=described", "--profile", dir_.Path("no.txt"), clip_}}) {
    test::CliRun r = Run(args);
    // Every case must end before any source is looked at: usage exit code, empty stdout and one
    // prefixed error line.
    EXPECT_EQ(r.Code, ExitUsage) << args[1];
    EXPECT_EQ(r.Out, "");
    ASSERT_EQ(test::Lines(r.Err).size(), 1u) << r.Err;
    EXPECT_EQ(r.Err.rfind("tarnick-cli: ", 0), 0u);
  }
}

TEST_F(CliDryRun, SettingsAndProfileFromElsewhere) {
  // The profile's only preset sets 720x480, MPEG4, 20 fps and 500 kbps.
  dir_.Write("conf/p.txt", "Only,mp4,720x480,MPEG4,20fps,500kbps,AAC,48000Hz,64kbps\n");
  dir_.Write("conf/s.ini", "[SET1]\nC2=600\n[SET2]\nC11=" + dir_.Path("stored") + "/\n");
  // The program folder's own settings file says C2=100. Because --settings is given, the run must
  // use 600 from conf/s.ini, not 100.
  dir_.Write("bin/Tarnick.ini", "[SET1]\nC2=100\n");
  test::CliRun r = Run({"--dry-run=described", "--profile", dir_.Path("conf/p.txt"), "--settings",
                        dir_.Path("conf/s.ini"), clip_});
  ASSERT_EQ(r.Code, ExitConverted) << r.Err;
  // 600k comes from the given settings, not the preset's 500 kbps, while size, codec and rate come
  // from the profile.
  EXPECT_NE(r.Out.find(" -s 720x480 -aspect 16:9 -vcodec mpeg4 -b 600k -r 20 "), std::string::npos)
      << r.Out;
  // C11 in the given settings file becomes the output folder.
  EXPECT_NE(r.Out.find("\"" + dir_.Path("stored") + "/clip one.mp4\""), std::string::npos) << r.Out;
}

TEST_F(CliDryRun, PspVolumeGivesItsVideoFolder) {
  const std::string stick = dir_.Path("stick");
  // A volume counts as a PSP here by its PSP/GAME folder, and the output goes to VIDEO under that
  // volume.
  std::filesystem::create_directories(stick + "/PSP/GAME");
  {
    // The inner block ends this volume source, so the later run sees only the second set, which
    // has no stick.
    ScopedVolumeSource volumes(
        std::make_unique<FolderVolumeSource>(std::vector<std::string>{dir_.Path("videos"), stick}));
    test::CliRun r = Run({"--dry-run=described", "--psp", clip_});
    ASSERT_EQ(r.Code, ExitConverted) << r.Err;
    EXPECT_NE(r.Out.find("\"" + stick + "/VIDEO/clip one.mp4\""), std::string::npos) << r.Out;
  }
  ScopedVolumeSource none(
      std::make_unique<FolderVolumeSource>(std::vector<std::string>{dir_.Path("videos")}));
  test::CliRun r = Run({"--dry-run=described", "--psp", clip_});
  // Without a PSP nothing runs: stdout stays empty and the exit code is the PSP-specific one.
  EXPECT_EQ(r.Code, ExitNoPsp);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Err,
            "tarnick-cli: no PSP found: connect the PSP in USB mode, or insert its Memory Stick, "
            "and try again\n");
}

TEST(CliPresetList, PositionNameAndColumns) {
  // Each line is the position followed by tab-separated columns with quotes removed. "short,x"
  // fills the name and one column, and the other seven columns stay empty, so every line has ten
  // fields.
  EXPECT_EQ(
      PresetListText({"\"A b\",mp4,320x240,LIBX264,30fps,384kbps,AAC,44100Hz,96kbps", "short,x"}),
      "1\tA b\tmp4\t320x240\tLIBX264\t30fps\t384kbps\tAAC\t44100Hz\t96kbps\n"
      "2\tshort\tx\t\t\t\t\t\t\t\n");
  test::ScratchDir dir;
  dir.Write("profile.txt", test::TestPresets);
  // Here the scratch root itself is the program folder holding profile.txt.
  test::CliRun r = test::RunIn(dir.Path(), {"--list-presets"});
  EXPECT_EQ(r.Code, ExitConverted);
  EXPECT_EQ(test::Lines(r.Out).size(), 4u);
  EXPECT_EQ(test::Lines(r.Out)[2].rfind("3\tThird\tmp4\t368x208\tMPEG4", 0), 0u);
}

TEST(CliPresetList, ByteOrderMarkLeavesTheFirstPresetWhole) {
  test::ScratchDir dir;
  // The byte order mark must not stick to the first preset's quoted name.
  dir.Write("profile.txt", std::string("\xEF\xBB\xBF") + test::TestPresets);
  test::CliRun r = test::RunIn(dir.Path(), {"--list-presets"});
  EXPECT_EQ(r.Code, ExitConverted);
  ASSERT_FALSE(test::Lines(r.Out).empty());
  EXPECT_EQ(test::Lines(r.Out)[0],
            "1\tFirst One\tmp4\t320x240\tLIBX264\t30fps\t384kbps\tAAC\t44100Hz\t96kbps");
  // The first preset applies: its columns are numbers again.
  dir.Write("a.avi", "x");
  test::InstallFakeEncoder(dir.Path());
  // The first preset's frame size has to reach the command line, which shows its fields were read
  // as numbers.
  test::CliRun dry =
      test::RunIn(dir.Path(), {"--dry-run=described", "--preset", "1", dir.Path("a.avi")});
  EXPECT_EQ(dry.Code, ExitConverted) << dry.Err;
  EXPECT_NE(dry.Out.find(" -s 320x240 "), std::string::npos) << dry.Out;
}

TEST(CliIntake, ListOrderIsTheOneTheWindowGives) {
  test::ScratchDir dir;
  std::vector<std::string> given, sorted;
  // The names are written in the given order, and the expected list is the same files in the
  // window's sorted order.
  for (const std::string& name : test::SourceNamesGiven) given.push_back(dir.Write(name, "x"));
  for (const std::string& name : test::SourceNamesSorted) sorted.push_back(dir.Path(name));
  EXPECT_EQ(TakePaths(given).Sources, sorted);
}

TEST(CliIntake, FoldersExpandedFilesAsGivenSortedWithoutCase) {
  test::ScratchDir dir;
  dir.Write("d/B.avi", "x");
  dir.Write("d/sub/c.avi", "x");
  dir.Write("d/a.avi", "x");
  const std::string z = dir.Write("Z.avi", "x");
  // Inputs: a file, a folder with a trailing slash, a missing path, the file with a slash after it
  // and the file again. The folder is expanded with its subfolder, and the whole list is sorted
  // without case, so d's files come before Z.avi. Both plain spellings of z are kept, while the
  // missing path and "z/" go to Missing.
  IntakeResult r = TakePaths({z, dir.Path("d") + "/", dir.Path("nothing"), z + "/", z});
  EXPECT_EQ(r.Sources, (std::vector<std::string>{dir.Path("d/a.avi"), dir.Path("d/B.avi"),
                                                 dir.Path("d/sub/c.avi"), z, z}));
  EXPECT_EQ(r.Missing, (std::vector<std::string>{dir.Path("nothing"), z + "/"}));
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

TEST(CliInfo, HelpAndVersionNeedNoFiles) {
  test::ScratchDir empty;  // no profile.txt here
  // -h is answered even after other options, and with no profile.txt present.
  test::CliRun help = test::RunIn(empty.Path(), {"--fps", "20", "-h"});
  EXPECT_EQ(help.Code, ExitConverted);
  EXPECT_EQ(help.Out.rfind("Usage: tarnick-cli [OPTIONS] PATH...\n", 0), 0u);
  EXPECT_NE(help.Out.find("--list-presets"), std::string::npos);
  test::CliRun version = test::RunIn(empty.Path(), {"--version"});
  EXPECT_EQ(version.Out, "tarnick-cli 4.2\n");
  // Anything else needs the presets.
  test::CliRun run = test::RunIn(empty.Path(), {"--dry-run=described", "a.avi"});
  EXPECT_EQ(run.Code, ExitUsage);
  EXPECT_NE(run.Err.find(empty.Path() + "/profile.txt"), std::string::npos) << run.Err;
}

// The words a shell makes of a line, printed one per line.
std::vector<std::string> ShellWords(const std::string& line) {
  // Drops the first word, the encoder path, and lets the shell hand the rest to printf, which
  // prints one word per line. The quoting of the printed line decides where words split.
  std::string cmd = "printf '%s\\n' " + line.substr(line.find(' ') + 1);
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    // Reads until end of stream; pclose then waits for the shell to finish.
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return test::Lines(out);
}

class CliDryRunAdapted : public CliDryRun {
 protected:
  // Every printed run line must begin with this path.
  void SetUp() override {
    CliDryRun::SetUp();
    // The fake encoder as the program folder's ffmpeg: known encoders.
    encoder_ = dir_.Path("bin/ffmpeg");
    ::setenv("FAKE_FFMPEG_NO_LIBFAAC", "1", 1);
  }
  // Clears the variable again so later tests see the fake encoder in its usual form.
  void TearDown() override { ::unsetenv("FAKE_FFMPEG_NO_LIBFAAC"); }
  std::string encoder_;
};

TEST_F(CliDryRunAdapted, EveryRunOfEachFileAsItRunsQuotedForAShell) {
  const std::string out = dir_.Path("out dir");
  test::CliRun r = Run({"--dry-run", "--output", out, clip_});
  ASSERT_EQ(r.Code, ExitConverted) << r.Err;
  const auto lines = test::Lines(r.Out);
  // The runs the console batch makes: the side thumbnail and the
  // conversion (it shows no preview, so it makes none).
  ASSERT_EQ(lines.size(), 2u) << r.Out;
  // Each line starts with the program folder's encoder and a blank, the first word ShellWords
  // drops.
  for (const auto& l : lines) EXPECT_EQ(l.rfind(encoder_ + " ", 0), 0u) << l;
  const auto side = ShellWords(lines[0]);
  const auto conversion = ShellWords(lines[1]);
  ASSERT_GE(conversion.size(), 3u);
  EXPECT_EQ(conversion[1], clip_);  // the blank survives the shell
  EXPECT_EQ(conversion.back(), out + "/clip one.mp4");
  // The side thumbnail is named after the output, with .jpg.
  EXPECT_EQ(side.back(), out + "/clip one.jpg");
  for (const char* word : {"-b:v", "-pix_fmt", "aac"})
    EXPECT_NE(std::find(conversion.begin(), conversion.end(), word), conversion.end()) << word;
  // Built from what the probe found: its streams, its shape in the frame.
  auto after = [&](const std::vector<std::string>& words, const std::string& option) {
    auto it = std::find(words.begin(), words.end(), option);
    return it == words.end() || it + 1 == words.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(after(conversion, "-map"), "0:0");
  const std::string sd =
      ":in_color_matrix=bt601:out_color_matrix=bt601:out_range=tv,setparams=range=tv:"
      "color_primaries=smpte170m:color_trc=smpte170m:colorspace=smpte170m,setsar=1";
  // The conversion is scaled to the first preset's 320x240, and the thumbnail to 160x120.
  EXPECT_EQ(after(conversion, "-vf"), "fps=30:start_time=0,scale=320:240" + sd);
  EXPECT_EQ(after(side, "-vf"), "fps=30:start_time=0,scale=160:120" + sd);
  // With the fake encoder's variable set, libfaac must not be chosen.
  EXPECT_EQ(std::find(conversion.begin(), conversion.end(), "libfaac"), conversion.end());
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliDryRunAdapted, TwoPassLinesCarryTheirStatisticsFile) {
  test::CliRun r =
      Run({"--dry-run", "--two-pass", "--no-thumbnail", "--output", dir_.Path("o"), clip_});
  ASSERT_EQ(r.Code, ExitConverted) << r.Err;
  const auto lines = test::Lines(r.Out);
  ASSERT_EQ(lines.size(), 2u) << r.Out;  // pass 1, pass 2
  EXPECT_NE(lines[0].find(" -pass 1 "), std::string::npos);
  EXPECT_NE(lines[0].find(" -passlogfile "), std::string::npos);
  EXPECT_NE(lines[1].find(" -pass 2 "), std::string::npos);
  EXPECT_NE(lines[1].find(" -passlogfile "), std::string::npos);
}

// A refused file is named, in either form, and the exit code says so.
TEST_F(CliDryRunAdapted, RefusedLineNamesItsFileAndFails) {
  const std::string other = dir_.Write("videos/b.avi", "x");
  for (const char* form : {"--dry-run", "--dry-run=described"}) {
    test::CliRun r =
        Run({form, "--no-thumbnail", "--output", "/" + std::string(CommandBufferSize, 'o'), clip_});
    EXPECT_EQ(r.Code, ExitFailed) << form;
    EXPECT_NE(r.Err.find(clip_ + ": not converted: the encoder's command line"), std::string::npos)
        << form << r.Err;
  }
}

// What the probe tells reaches the run: a wide interlaced NTSC source is
// deinterlaced, keeps its rate's form and is letterboxed, unless the frame
// is to be filled.
TEST_F(CliDryRunAdapted, TheProbeShapesTheRunAndStretchFillsTheFrame) {
  const std::string wide = dir_.Write("videos/wide.ts", "probe:wide");
  for (bool stretch : {false, true}) {
    std::vector<std::string> args{"--dry-run", "--no-thumbnail", "--output", dir_.Path("o"), wide};
    // --stretch goes in front so the source path stays the last argument.
    if (stretch) args.insert(args.begin(), "--stretch");
    test::CliRun r = Run(args);
    ASSERT_EQ(r.Code, ExitConverted) << r.Err;
    const auto words = ShellWords(test::Lines(r.Out).at(0));
    auto after = [&](const std::string& option) {
      auto it = std::find(words.begin(), words.end(), option);
      return it == words.end() || it + 1 == words.end() ? std::string() : *(it + 1);
    };
    // HD colours become BT.601.
    const std::string colours =
        ":in_color_matrix=bt709:out_color_matrix=bt601:out_range=tv,setparams=range=tv:"
        "color_primaries=smpte170m:color_trc=smpte170m:colorspace=smpte170m,setsar=1";
    const std::string fields = "bwdif=mode=send_field:deint=interlaced,fps=30000/1001:start_time=0";
    // Letterboxed: 180 rows are scaled and padded to 240, with (240 - 180) / 2 = 30 rows of black
    // above. Stretched: the full 320x240 is filled and the output gets a 4:3 aspect.
    EXPECT_EQ(after("-vf"), stretch
                                ? fields + ",scale=320:240" + colours
                                : fields + ",scale=320:180" + colours + ",pad=320:240:0:30:black");
    EXPECT_EQ(after("-aspect"), stretch ? "4:3" : "");
  }
}

// A file without a moving picture is named as skipped; named on the
// command line, it was not converted as asked.
TEST_F(CliDryRunAdapted, FileWithoutVideoIsNamedAsSkipped) {
  const std::string song = dir_.Write("videos/song.mp3", "probe:audio");
  // The song is named first and the clip after it; only the clip runs, giving one line, since the
  // thumbnail is off.
  test::CliRun r = Run({"--dry-run", "--no-thumbnail", "--output", dir_.Path("o"), song, clip_});
  // A file named on the command line but skipped fails the exit code even though the clip
  // converts.
  EXPECT_EQ(r.Code, ExitFailed) << r.Err;
  EXPECT_NE(r.Err.find(song + ": skipped: no video"), std::string::npos) << r.Err;
  EXPECT_EQ(test::Lines(r.Out).size(), 1u) << r.Out;
}

TEST_F(CliDryRunAdapted, PipeIsNamedAndNeverOpened) {
  const std::string fifo = dir_.Path("videos/pipe.avi");
  // Opening a FIFO for reading waits for a writer, so a run that opened it would hang here instead
  // of failing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  test::CliRun r = Run({"--dry-run", "--output", dir_.Path("o"), dir_.Path("videos")});
  EXPECT_EQ(r.Code, ExitFailed);
  EXPECT_NE(r.Err.find(fifo + ": not converted: not a regular file"), std::string::npos) << r.Err;
  // Only the clip is run, as its thumbnail and its conversion.
  EXPECT_EQ(test::Lines(r.Out).size(), 2u);  // the clip's two runs
}

TEST(CliOptionsDryRun, DescribedFormOnly) {
  EXPECT_TRUE(ParseOptions({"--dry-run=described"}).DryRunDescribed);
  // Plain --dry-run is the command-line form, and any other value after "=" is a usage error.
  EXPECT_FALSE(ParseOptions({"--dry-run"}).DryRunDescribed);
  EXPECT_THROW(ParseOptions({"--dry-run=loud"}), UsageError);
}

}  // namespace
}  // namespace tarnick
