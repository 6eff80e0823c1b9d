#include <gtest/gtest.h>

#include "BatchWorld.h"
#include "engine/CommandLine.h"
#include "engine/Utf8.h"
#include "support/Described.h"

namespace tarnick {
namespace {

std::vector<std::string> Outputs(const BatchPlan& plan) {
  std::vector<std::string> out;
  for (const PlannedPass& p : plan.Passes)
    if (!p.Refusal) out.push_back(p.Output);
  return out;
}

std::vector<std::string> Refusals(const BatchPlan& plan) {
  static const char* names[] = {"line too long", "output is source", "not regular", "no source"};
  std::vector<std::string> out;
  for (const PlannedPass& p : plan.Passes)
    if (p.Refusal) out.push_back(names[static_cast<int>(*p.Refusal)]);
  return out;
}

BatchWorld WindowsWorld() {
  BatchWorld w;
  w.style = PathStyle::Windows;
  w.scratch = "C:\\Tools";
  w.settings.OutputFolder = "D:\\out";
  return w;
}

TEST(BatchPlan, NumberedOutputPath) {
  EXPECT_EQ(FittedOutputPath("D:\\out\\a.mp4", {}, 2, PathStyle::Windows), "D:\\out\\a (2).mp4");
  EXPECT_EQ(FittedOutputPath("/o/a.b.mp4", {}, 12), "/o/a.b (12).mp4");
  EXPECT_EQ(FittedOutputPath("/o/a", {}, 2), "/o/a (2)");
}

TEST(BatchPlan, LaterSourceWithTheSameOutputNameIsNumberedWithItsThumbnail) {
  BatchWorld w = WindowsWorld();
  w.sources = {"C:\\x\\a.avi", "C:\\y\\a.mkv", "C:\\z\\A.wmv"};
  w.settings.TwoPass = true;
  const BatchPlan plan = w.Plan();
  EXPECT_EQ(Outputs(plan), (std::vector<std::string>{"D:\\out\\a.mp4", "D:\\out\\a.mp4",
                                                     "D:\\out\\a (2).mp4", "D:\\out\\a (2).mp4",
                                                     "D:\\out\\A (3).mp4", "D:\\out\\A (3).mp4"}));
  EXPECT_EQ(plan.Passes[2].SideThumbnail, "");
  EXPECT_EQ(plan.Passes[3].SideThumbnail, "D:\\out\\a (2).jpg");
  EXPECT_EQ(plan.Passes[3].Label(PathStyle::Windows), "a.mkv -> a (2).mp4");
  EXPECT_EQ(plan.Outputs[1], "D:\\out\\a (2).mp4");
  EXPECT_EQ(plan.PreviewPath, "C:\\Tools\\_thumb.jpg");
}

TEST(BatchPlan, NoOutputIsEverASourceOfTheList) {
  struct Case {
    const char* name;
    std::function<void(BatchWorld&)> setUp;
    std::vector<std::string> outputs;
    std::vector<std::string> refusals;
  };
  const std::vector<Case> cases{
      // The refused file keeps its name taken, so the other cannot replace it.
      {"output that would replace its source",
       [](BatchWorld& w) {
         w.style = PathStyle::Windows;
         w.settings.OutputFolder = "D:\\out";
         w.sources = {"D:\\OUT\\Clip.MP4", "C:\\v\\clip.avi"};
       },
       {"D:\\out\\clip (2).mp4"},
       {"output is source"}},
      {"the same file by another spelling",
       [](BatchWorld& w) {
         w.links["/out/x/../clip.mp4"] = "/out/clip.mp4";
         w.files.insert("/out/clip.mp4");
         w.sources = {"/out/x/../clip.mp4"};
       },
       {},
       {"output is source"}},
      {"a later source of the list",
       [](BatchWorld& w) {
         w.sources = {"/v/a.avi", "/out/a.mp4"};
       },
       {"/out/a (2).mp4"},
       {"output is source"}},
      {"names taken by sources are passed and counting goes on",
       [](BatchWorld& w) {
         w.sources = {"/a/x.avi", "/b/x.avi", "/out/x (3).mp4", "/c/x.avi", "/d/x.avi"};
       },
       {"/out/x.mp4", "/out/x (2).mp4", "/out/x (4).mp4", "/out/x (5).mp4"},
       {"output is source"}},
      {"identity, not text",
       [](BatchWorld& w) {
         w.links["/out/./a.mp4"] = "/out/a.mp4";
         w.files.insert("/out/a.mp4");
         w.sources = {"/v/a.avi", "/out/./a.mp4"};
       },
       {"/out/a (2).mp4"},
       {"output is source"}},
      // A mount that ignores letter case: one file under two names.
      {"a name given is taken under any spelling",
       [](BatchWorld& w) {
         w.sources = {"/a/clip.avi", "/b/CLIP.avi"};
         w.links["/out/CLIP.mp4"] = "/out/clip.mp4";
       },
       {"/out/clip.mp4", "/out/CLIP (2).mp4"},
       {}},
  };
  for (const Case& c : cases) {
    BatchWorld w;
    w.settings.SideThumbnail = false;
    c.setUp(w);
    const BatchPlan plan = w.Plan();
    EXPECT_EQ(Outputs(plan), c.outputs) << c.name;
    EXPECT_EQ(Refusals(plan), c.refusals) << c.name;
  }
}

TEST(BatchPlan, SourcesThatCannotBeConvertedAreRefusedAndFoldersPassedOver) {
  BatchWorld w;
  w.sources = {"/v/pipe.avi", "/v/gone.avi", "/fold/sub", "/v/b.avi"};
  w.specials.insert("/v/pipe.avi");
  w.missing.insert("/v/gone.avi");
  w.folders.insert("/fold/sub");
  w.settings.TwoPass = true;
  const BatchPlan plan = w.Plan();
  EXPECT_EQ(Refusals(plan),
            (std::vector<std::string>{"not regular", "not regular", "no source", "no source"}));
  EXPECT_EQ(Outputs(plan), (std::vector<std::string>{"/out/b.mp4", "/out/b.mp4"}));
  EXPECT_EQ(plan.Outputs[2], "");  // nothing to convert in a folder
  EXPECT_EQ(plan.FileCount, 4);
}

TEST(BatchPlan, LineOfTenThousandBytesIsRefusedOneLessRuns) {
  BatchWorld base = WindowsWorld();
  const std::size_t baseLength =
      test::Described(PathStyle::Windows, base.settings, "C:\\v\\a.avi", "D:\\out\\a.mp4", 1, 1)
          .size();
  for (std::size_t length : {CommandBufferSize - 1, CommandBufferSize}) {
    BatchWorld w = WindowsWorld();
    w.sources = {"C:\\v\\a.avi"};
    w.settings.OutputFolder = "D:\\" + std::string(length - baseLength + 3, 'o');
    ASSERT_EQ(test::Described(PathStyle::Windows, w.settings, "C:\\v\\a.avi",
                              w.settings.OutputFolder + "\\a.mp4", 1, 1)
                  .size(),
              length);
    EXPECT_EQ(Refusals(w.Plan()), length < CommandBufferSize
                                      ? std::vector<std::string>{}
                                      : std::vector<std::string>{"line too long"})
        << length;
  }
}

// Whatever the passes and names, a pass is refused exactly when the line
// it shows holds 10000 bytes or more.
TEST(BatchPlan, EveryPassIsMeasuredByTheLineItShows) {
  auto shown = [](const BatchPlan& plan, const PlannedPass& p) {
    return DescribedLine(RunOf(plan, p, EncoderRunKind::Conversion), PathStyle::Posix).size();
  };
  int refused = 0, run = 0;
  for (int passes : {1, 2})
    for (const std::string source : {"/v/a.avi", "/v/\"quoted\" name.avi", "/v/日本語.avi"})
      // Around the limit of the first pass's line, and of the second's,
      // which is shorter.
      for (int over : {-1, 0, 3, 4}) {
        BatchWorld w;
        w.settings.TwoPass = passes == 2;
        w.sources = {source};
        w.settings.OutputFolder = "/o";
        const BatchPlan near = w.Plan();
        // The first pass's line `over` bytes beyond the limit.
        w.settings.OutputFolder +=
            std::string(CommandBufferSize + over - shown(near, near.Passes[0]), 'o');
        const BatchPlan plan = w.Plan();
        ASSERT_EQ(plan.Passes.size(), static_cast<std::size_t>(passes));
        for (const PlannedPass& p : plan.Passes) {
          const bool tooLong = shown(plan, p) >= CommandBufferSize;
          EXPECT_EQ(p.Refusal == PassRefusal::LineTooLong, tooLong)
              << passes << " " << source << " " << shown(plan, p);
          ++(tooLong ? refused : run);
        }
      }
  // Both sides of the limit were met.
  EXPECT_GT(refused, 0);
  EXPECT_GT(run, 0);
}

// Only a file of the program's own (its mark) is replaced. Anything else at
// the output's name or its thumbnail's moves the pair to the next number.
TEST(BatchPlan, ANameHeldByAFileTheProgramDidNotMakeTakesTheNextNumber) {
  struct Case {
    const char* name;
    std::function<void(BatchWorld&)> setUp;
    bool numbered;
  };
  auto foreign = [](const std::string& p) {
    return [p](BatchWorld& w) {
      w.files.insert(p);
      w.foreign.insert(p);
    };
  };
  const std::vector<Case> cases{
      {"no file there", [](BatchWorld&) {}, false},
      {"an earlier output and thumbnail",
       [](BatchWorld& w) {
         w.files.insert({"/out/holiday.mp4", "/out/holiday.jpg"});
       },
       false},
      {"the user's video", foreign("/out/holiday.mp4"), true},
      {"the user's photo", foreign("/out/holiday.jpg"), true},
      {"a folder", [](BatchWorld& w) { w.folders.insert("/out/holiday.jpg"); }, true},
      {"a pipe", [](BatchWorld& w) { w.specials.insert("/out/holiday.mp4"); }, true},
      {"a link to the user's file",
       [](BatchWorld& w) {
         w.files.insert("/home/u/notes.txt");
         w.foreign.insert("/home/u/notes.txt");
         w.links["/out/holiday.mp4"] = "/home/u/notes.txt";
       },
       true},
      {"a link to an earlier output",
       [](BatchWorld& w) {
         w.files.insert("/old/holiday.mp4");
         w.links["/out/holiday.mp4"] = "/old/holiday.mp4";
       },
       false},
      {"a dangling link", [](BatchWorld& w) { w.links["/out/holiday.mp4"] = "/gone"; }, true},
  };
  // Also where the look-ups tell that nothing stands at a name: a dangling
  // link is still something.
  for (bool listed : {false, true})
    for (const Case& c : cases) {
      BatchWorld w;
      w.listsFolders = listed;
      w.sources = {"/v/holiday.avi"};
      c.setUp(w);
      const BatchPlan plan = w.Plan();
      const PlannedPass& pass = plan.Passes.at(0);
      const std::string stem = c.numbered ? "/out/holiday (2)" : "/out/holiday";
      EXPECT_EQ(pass.Output, stem + ".mp4") << c.name << listed;
      EXPECT_EQ(pass.SideThumbnail, stem + ".jpg") << c.name << listed;
      EXPECT_FALSE(pass.Refusal) << c.name << listed;
    }
  // A source of the batch at the thumbnail's name is never written over.
  BatchWorld w;
  w.sources = {"/out/holiday.avi", "/out/holiday.jpg"};
  const BatchPlan plan = w.Plan();
  EXPECT_EQ(plan.Passes[0].Output, "/out/holiday (2).mp4");
  EXPECT_EQ(plan.Passes[0].SideThumbnail, "/out/holiday (2).jpg");
  EXPECT_EQ(plan.Passes[1].SideThumbnail, "/out/holiday (3).jpg");
}

// A plan of many files starts at once: each source and each name is
// looked at once (a name tried for two sources twice), the folder's rules
// are asked once, and where the look-up tells that nothing stands at a
// name the file system is not asked again.
TEST(BatchPlan, EachNameIsLookedAtOnce) {
  for (bool listed : {false, true}) {
    BatchWorld w;
    w.listsFolders = listed;
    w.sources = {"/v/a.avi", "/v/b.avi", "/w/a.avi"};
    const BatchPlan plan = w.Plan();
    EXPECT_EQ(plan.Outputs,
              (std::vector<std::string>{"/out/a.mp4", "/out/b.mp4", "/out/a (2).mp4"}));
    const std::map<std::string, int> once{
        {"/v/a.avi", 1},       {"/v/b.avi", 1},         {"/w/a.avi", 1},   {"/out/a.mp4", 2},
        {"/out/a.jpg", 1},     {"/out/b.mp4", 1},       {"/out/b.jpg", 1}, {"/out/a (2).mp4", 1},
        {"/out/a (2).jpg", 1}, {"/opt/t/_thumb.jpg", 1}};
    EXPECT_EQ(w.lookedUp, once) << listed;
    EXPECT_EQ(w.rulesAsked, 1) << listed;
    // Each of three outputs and its thumbnail, unless nothing stands there.
    EXPECT_EQ(w.takeAsked, listed ? 0 : 6);
  }
}

// The target's rules decide the names before any run: on FAT names that
// differ in letter case are one, its forbidden characters and trailing dots
// give way, and on every file system a name fits with its number.
TEST(BatchPlan, NamesFollowTheTargetsRules) {
  const NameRules fat{true, true, 255};
  const std::string n300(300, 'n'), n251(251, 'n'), n247(247, 'n');
  std::string wide;  // 100 characters of 3 bytes
  for (int i = 0; i < 100; ++i) wide += "\xE6\x97\xA5";
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    NameRules rules;
    std::vector<std::string> outputs;
  };
  const std::vector<Case> cases{
      {"letter case on FAT",
       {"/a/Clip.avi", "/b/clip.avi"},
       fat,
       {"/out/Clip.mp4", "/out/clip (2).mp4"}},
      {"letter case elsewhere",
       {"/a/Clip.avi", "/b/clip.avi"},
       {},
       {"/out/Clip.mp4", "/out/clip.mp4"}},
      {"FAT's characters", {"/v/a:b?*|\"<>\\.avi"}, fat, {"/out/a_b_______.mp4"}},
      {"kept elsewhere", {"/v/a:b?.avi"}, {}, {"/out/a:b?.mp4"}},
      {"trailing dots and blanks on FAT",
       {"/v/name. ..avi", "/w/name.avi"},
       fat,
       {"/out/name.mp4", "/out/name (2).mp4"}},
      {"a long name with its number",
       {"/a/" + n300 + ".avi", "/b/" + n300 + ".avi"},
       {},
       {"/out/" + n251 + ".mp4", "/out/" + n247 + " (2).mp4"}},
      {"never inside a character",
       {"/a/" + wide + ".avi"},
       {},
       {"/out/" + wide.substr(0, 249) + ".mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchWorld w;
    w.settings.SideThumbnail = true;
    w.sources = c.sources;
    w.nameRules["/out"] = c.rules;
    const BatchPlan plan = w.Plan();
    EXPECT_EQ(Outputs(plan), c.outputs);
    for (const PlannedPass& p : plan.Passes) {
      const std::string name = p.SideThumbnail.substr(p.SideThumbnail.rfind('/') + 1);
      EXPECT_LE(name.size(), 255u);
      EXPECT_TRUE(IsValidUtf8(name)) << name;
    }
  }
}

TEST(BatchPlan, PreviewOfTheSameNameAsASourceIsNeverMade) {
  BatchWorld w;
  w.sources = {"/opt/t/_thumb.jpg", "/v/a.avi"};
  EXPECT_EQ(w.Plan().PreviewPath, "");
  BatchResult r = w.RunAll();
  EXPECT_TRUE(w.Only({"preview", "delete /opt/t/_thumb.jpg"}).empty());
  EXPECT_EQ(w.conversions.size(), 2u);
  EXPECT_FALSE(r.AnyPassFailed);
}

TEST(CommandLine, ShellQuotedWordsReadBack) {
  EXPECT_EQ(ShellQuoted({"ffmpeg", "-i", "/v/a b.avi", "-b:v", "384k", "it's", "", "$x", "a\"b"}),
            "ffmpeg -i '/v/a b.avi' -b:v 384k 'it'\\''s' '' '$x' 'a\"b'");
}

// Names can hold escape sequences and bytes that are no UTF-8: shown, they
// must neither drive the terminal nor read back to other bytes.
TEST(CommandLine, ControlCharactersAndForeignBytesAreEscaped) {
  struct Case {
    std::string in, printable, quoted;
    bool utf8;
  };
  for (const Case& c : std::vector<Case>{
           {"plain.avi", "plain.avi", "plain.avi", true},
           {"日本語 a.avi", "日本語 a.avi", "'日本語 a.avi'", true},
           {"a\x1b]0;t\x07\x1b[2Jb", "a\\x1b]0;t\\x07\\x1b[2Jb", "$'a\\x1b]0;t\\x07\\x1b[2Jb'",
            true},
           {"new\nline\ttab\x7f", "new\\x0aline\\x09tab\\x7f", "$'new\\x0aline\\x09tab\\x7f'",
            true},
           // C1 controls in their UTF-8 form (CSI is U+009B), a Shift-JIS name,
           // a cut sequence and an encoded surrogate.
           {"x\xc2\x9b"
            "2J",
            "x\\xc2\\x9b2J", "$'x\\xc2\\x9b2J'", true},
           {"\x83\x63\x81\x5b", "\\x83c\\x81[", "$'\\x83c\\x81['", false},
           {"\xe6\x97", "\\xe6\\x97", "$'\\xe6\\x97'", false},
           {"\xed\xa0\x80", "\\xed\\xa0\\x80", "$'\\xed\\xa0\\x80'", false},
           // Quotes and backslashes inside the $'...' form.
           {"it's\\\x01", "it's\\\\x01", "$'it\\'s\\\\\\x01'", true},
       }) {
    EXPECT_EQ(PrintableText(c.in), c.printable) << c.in;
    EXPECT_EQ(ShellQuoted({c.in}), c.quoted) << c.in;
    EXPECT_EQ(IsValidUtf8(c.in), c.utf8) << c.in;
  }
}

}  // namespace
}  // namespace tarnick
