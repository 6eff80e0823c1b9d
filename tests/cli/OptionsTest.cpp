/*
 * These tests cover the command-line parser, which turns an argument list into a CliOptions record
 * or throws UsageError, and UsageText, which builds the help from OptionTable. Each case parses
 * its own fresh argument vector, so no state passes between cases. Results are checked field by
 * field, or through predicates that label the case that failed. Error cases check the message
 * text, which names the option as typed or, for short value-taking spellings, as its long name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "cli/Options.h"

namespace tarnick {
namespace {

TEST(CliOptions, ValuesAndFlags) {
  // A value may follow '=' as in "--codec=MpEg4", where the name matches in any letter case.
  // Everything after "--" is a path, even when it looks like an option.
  CliOptions o = ParseOptions({"--size",       "480x272",    "--codec=MpEg4", "--fps", "25",
                               "--video-kbps", "0x100",      "--audio-kbps",  "96",    "--rate",
                               "41000",        "--two-pass", "--thumbnail",   "7",     "--output",
                               "/out",         "a.avi",      "--preset",      "Third", "--",
                               "--dry-run"});
  // 480x272 must map to the table entry whose last two fields are 16 and 9.
  EXPECT_EQ(o.Frame, (FrameSize{480, 272, 16, 9}));
  EXPECT_EQ(o.Codec, VideoCodec::Mpeg4);
  EXPECT_EQ(o.FrameRate, 25);
  EXPECT_EQ(o.VideoKbps, 256);  // the program's one number rule, hexadecimal too
  EXPECT_EQ(o.AudioKbps, 96);
  EXPECT_EQ(o.SampleRateHz, 41000);
  EXPECT_EQ(o.TwoPass, true);
  EXPECT_EQ(o.SideThumbnail, true);
  EXPECT_EQ(o.ThumbnailSecond, 7);
  EXPECT_EQ(o.OutputFolder, "/out");
  EXPECT_EQ(o.Preset, "Third");
  EXPECT_FALSE(o.DryRun);  // after "--" it is a path
  EXPECT_EQ(o.Paths, (std::vector<std::string>{"a.avi", "--dry-run"}));
}

TEST(CliOptions, LaterOptionWinsAndUnsetStaysUnset) {
  // "--no-thumbnail" clears only the flag, so the second 3 from the earlier "--thumbnail" is kept.
  // A lone "-" is a path, not an option.
  CliOptions o =
      ParseOptions({"--two-pass", "--one-pass", "--thumbnail", "3", "--no-thumbnail", "-"});
  EXPECT_EQ(o.TwoPass, false);
  EXPECT_EQ(o.SideThumbnail, false);
  EXPECT_EQ(o.ThumbnailSecond, 3);
  // Options that are not given stay empty optionals, so an unset value is distinct from any given
  // one.
  EXPECT_FALSE(o.FrameRate.has_value());
  EXPECT_FALSE(o.Frame.has_value());
  EXPECT_FALSE(o.Stretch);  // the shape is kept unless asked
  EXPECT_EQ(o.Paths, std::vector<std::string>{"-"});
  EXPECT_TRUE(ParseOptions({"--stretch", "a.avi"}).Stretch);
  EXPECT_NE(UsageText().find("--stretch"), std::string::npos);
}

TEST(CliOptions, EveryCodecAndRateOfTheTables) {
  const std::pair<const char*, VideoCodec> codecs[] = {{"libx264", VideoCodec::H264},
                                                       {"LIBX264", VideoCodec::H264},
                                                       {"mpeg4", VideoCodec::Mpeg4},
                                                       {"LibXvid", VideoCodec::Xvid}};
  // Codec names match in any letter case, but only the listed spellings count: "h264" is rejected
  // further down.
  for (auto [name, codec] : codecs) EXPECT_EQ(ParseOptions({"--codec", name}).Codec, codec) << name;
  for (const char* hz : {"48000", "44100", "41000", "24000"})
    EXPECT_EQ(ParseOptions({"--rate", hz}).SampleRateHz, std::stoi(hz)) << hz;
  const char* sizes[] = {"160x120", "320x240", "640x480", "368x208", "480x272", "720x480"};
  // The strings are in the same order as FrameSizes, so the i-th string must parse to
  // FrameSizes[i]. The count of 6 is written out here.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ParseOptions({"--size", sizes[i]}).Frame, FrameSizes[static_cast<std::size_t>(i)]);
}

TEST(CliOptions, BadOptionsNameThemselves) {
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"--frobnicate"}, "--frobnicate: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{"--fps"}, "--fps: a value is missing"},
      {{"--fps", "30fps"}, "--fps: '30fps' is not an integer"},
      {{"--video-kbps", " "}, "--video-kbps: ' ' is not an integer"},
      {{"--size", "320X240"}, "--size: '320X240' is not one of 160x120"},
      {{"--codec", "h264"}, "--codec: 'h264' is not one of libx264, mpeg4, libxvid"},
      {{"--rate", "44000"}, "--rate: '44000' is not one of 48000"},
      {{"--rate", "fast"}, "--rate: 'fast' is not one of"},
      {{"--two-pass=yes"}, "--two-pass: takes no value"},
      {{"--output", ""}, "--output: the value is empty"},
      {{"--psp", "--output", "/x"}, "--psp: cannot be used together with --output"},
  };
  for (const auto& c : cases) {
    try {
      ParseOptions(c.Args);
      // ADD_FAILURE records the failure and lets the loop go on, so every case is tried.
      ADD_FAILURE() << "accepted: " << c.Args[0];
    } catch (const UsageError& e) {
      // rfind(message, 0) == 0 is a starts-with test. Messages that list choices only need their
      // opening, so "'320X240' is not one of 160x120" matches while the rest of the list follows.
      EXPECT_EQ(std::string(e.what()).rfind(c.Message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// Short spellings take their value either as the next argument or attached, as in "-oDIR" and
// "-j0". Jobs defaults to 1 and accepts 0.
TEST(CliOptions, ShortSpellingsAndConsoleFlags) {
  const struct {
    std::vector<std::string> Args;
    std::function<bool(const CliOptions&)> Holds;
    const char* What;
  } cases[] = {
      {{"-o", "/out"}, [](auto& o) { return o.OutputFolder == "/out"; }, "-o DIR"},
      {{"-o/out"}, [](auto& o) { return o.OutputFolder == "/out"; }, "-oDIR"},
      {{"-p", "Third"}, [](auto& o) { return o.Preset == "Third"; }, "-p NAME"},
      {{"-j", "3"}, [](auto& o) { return o.Jobs == 3; }, "-j N"},
      {{"-j0"}, [](auto& o) { return o.Jobs == 0; }, "-jN"},
      {{"--jobs=2"}, [](auto& o) { return o.Jobs == 2; }, "--jobs=N"},
      {{},
       [](auto& o) { return o.Jobs == 1 && !o.Quiet && !o.Verbose && !o.SkipExisting && !o.Json; },
       "defaults"},
      {{"-q"}, [](auto& o) { return o.Quiet && !o.Verbose; }, "-q"},
      {{"--verbose", "--quiet"}, [](auto& o) { return o.Quiet && !o.Verbose; }, "the later wins"},
      {{"-q", "-v"}, [](auto& o) { return o.Verbose && !o.Quiet; }, "-v"},
      {{"--skip-existing", "--json"}, [](auto& o) { return o.SkipExisting && o.Json; }, "flags"},
      {{"-n"}, [](auto& o) { return o.NoOverwrite && !o.SkipExisting; }, "-n"},
      {{"--no-overwrite", "--skip-existing"},
       [](auto& o) { return o.NoOverwrite && o.SkipExisting; },
       "both ways of leaving outputs alone"},
      {{"--dry-run=described"},
       [](auto& o) { return o.DryRun && o.DryRunDescribed; },
       "--dry-run=described"},
      {{"--dry-run=described", "--dry-run"},
       [](auto& o) { return o.DryRun && !o.DryRunDescribed; },
       "the plain dry run after the described one"},
      {{}, [](auto& o) { return !o.NoOverwrite; }, "outputs are written over by default"},
  };
  // Each predicate runs on a fresh parse, and What names the failing case in the output.
  for (const auto& c : cases) EXPECT_TRUE(c.Holds(ParseOptions(c.Args))) << c.What;

  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } bad[] = {
      {{"-j", "-1"}, "--jobs: '-1' is below 0"},
      {{"-jx"}, "--jobs: 'x' is not an integer"},
      {{"-qv"}, "-qv: unknown option"},
      {{"-o"}, "--output: a value is missing"},
      {{"--quiet=1"}, "--quiet: takes no value"},
      {{"-nq"}, "-nq: unknown option"},
      {{"--dry-run=yes"}, "--dry-run: only \"described\" may follow '='"},
      {{"--no-overwrite=1"}, "--no-overwrite: takes no value"},
  };
  // Short flags cannot be bundled, so "-qv" and "-nq" are unknown. Short value options report
  // under their long name: "-jx" gives "--jobs: 'x' is not an integer", and "-1" falls below the
  // minimum of 0.
  for (const auto& c : bad) {
    try {
      ParseOptions(c.Args);
      ADD_FAILURE() << "accepted: " << c.Args[0];
    } catch (const UsageError& e) {
      // Unlike the earlier error test, these messages must match exactly, not just by prefix.
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
  }
}

}  // namespace
}  // namespace tarnick

namespace tarnick {
namespace {

// --help is made from the table: each row once, under the usual heading,
// within 89 columns, the help of a row that takes a value after its value
// name.
TEST(CliOptions, HelpShowsEveryRowOfTheTable) {
  const std::string help = UsageText();
  EXPECT_EQ(help.rfind("Usage: tarnick-cli [OPTIONS] PATH...\n", 0), 0u);
  std::istringstream lines(help);
  // Only lines starting with two spaces, the option rows, are held to 89 columns. size() counts
  // bytes, not display columns.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  ", 0) == 0) {
      EXPECT_LE(line.size(), 89u) << line;
    }
  for (const OptionRow& row : OptionTable()) {
    const std::string synopsis = "  " + OptionSynopsis(row);
    // A synopsis is followed either by a space, with its help on the same line, or by a newline,
    // with its help below.
    const auto at = help.find("\n" + synopsis + " ");
    const auto alone = help.find("\n" + synopsis + "\n");
    ASSERT_TRUE(at != std::string::npos || alone != std::string::npos) << synopsis;
    const std::string firstWord = row.Help.substr(0, row.Help.find(' '));
    // npos is the largest size_t, so std::min picks whichever position was found. The row's first
    // help word must then appear at or after its synopsis.
    EXPECT_NE(help.find(firstWord, std::min(at, alone)), std::string::npos) << synopsis;
  }
  // Help text is padded to a shared column. The exact spacing after "-n, --no-overwrite" pins that
  // alignment.
  EXPECT_NE(
      help.find("  -n, --no-overwrite   leave a file alone whose output exists, however old\n"),
      std::string::npos)
      << help;
  EXPECT_NE(help.find("  --dry-run=described  print the conversion lines"), std::string::npos)
      << help;
  EXPECT_NE(help.find("  --size WxH           160x120, 320x240, 640x480, 368x208, 480x272, "
                      "720x480\n"),
            std::string::npos)
      << help;
}

}  // namespace
}  // namespace tarnick
