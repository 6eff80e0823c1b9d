/*
 * Tests the batch runner entered through Button0Click against FakeWorld, one object that stands in
 * for the host window, progress view, process launcher, message pump, sleeper, notifier and file
 * operations. Each call the runner makes is written as a short text entry into one shared log, and
 * a set of containers acts as the file system that the fake runs add to and deletes take from.
 * Tests set up sources, settings and files, call Run, then compare the whole log, a
 * prefix-filtered part of it, or the recorded commands, refusals and messages. Subclasses inside
 * single tests override one launcher or notifier method to throw, record kinds or record message
 * identifiers, then pass on to the base behaviour.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/BatchRunner.h"
#include "engine/Exception.h"

namespace tarnick {
namespace {

// One object plays every part the batch talks to and writes what it is asked
// into one log, so the order of calls can be checked as a whole.
class FakeWorld : public IBatchHost,
                  public IProgressView,
                  public IProcessLauncher,
                  public IMessagePump,
                  public ISleeper,
                  public INotifier,
                  public IFileOps {
 public:
  // Entries look like "pos 0", "thumb <command text>" or "delete <path>". Only() filters them by
  // prefix and keeps their order, so tests can check the order of one kind of step without listing
  // every other one.
  std::vector<std::string> log;
  // The default is one Windows source. Identify treats any source as a regular file unless it is
  // also listed in missing.
  std::vector<std::string> sources{"C:\\v\\a.avi"};
  // Built by a lambda so the default settings differ from a plain ConversionSettings only in the
  // output folder. The first test's expected log depends on it ("mkdir D:\\out",
  // "D:\\out\\a.mp4").
  ConversionSettings settings = [] {
    ConversionSettings s;
    s.OutputFolder = "D:\\out";
    return s;
  }();
  // Returned both as the scratch folder and as the encoder folder, so the preview path below must
  // lie inside it. PosixWorld changes the two together.
  std::string programFolder = "C:\\Tools";
  // The fake file system. Exists, FileSize, IsCompleteMp4, IsSideThumbnailImage, ChangeStamp and
  // Identify all read it. The default conversion run and the preview thumbnail run add to it, and
  // Delete removes from it.
  std::set<std::string> files;               // files that exist
  // LoadImage1 fails on these even though they exist, and logs "load-bad" instead of "load".
  std::set<std::string> badJpegs;            // existing files that do not decode
  std::set<std::string> folders;             // entries that are folders
  std::set<std::string> specials;            // pipes, devices, sockets
  // IsCompleteMp4 answers false for these although they exist, so a run can leave a file that is
  // not accepted as finished output.
  std::set<std::string> broken;              // outputs without their index (no moov)
  // IsSideThumbnailImage answers false for these, so an existing JPEG counts as a file the program
  // did not make.
  std::set<std::string> photos;              // existing JPEGs that are no side thumbnail
  // A run whose output is listed here is not counted in writes. Its ChangeStamp then stays as it
  // was before the run, which lets a test model a failing run that never opened an earlier output.
  std::set<std::string> untouched;           // outputs a run leaves as they were (it failed first)
  // Read by ChangeStamp, so a stamp taken before a run differs from one taken after only if
  // RunConversion counted a write in between.
  std::map<std::string, int> writes;         // how often a run wrote each output
  // Identify follows a link one step only: a link to a link is not resolved further.
  std::map<std::string, std::string> links;  // another name of an existing file
  std::vector<std::string> refusals;
  std::vector<std::string> skippedThumbnails;
  // Counts EndThumbnailRuns calls. The cancel test expects exactly one.
  int thumbnailEnds = 0;
  // StartThumbnailRun creates this file only when a command's last argument equals it and
  // previewWritten is set. Side thumbnails are never created by the fake runs, so they exist only
  // when a test inserts them.
  std::string preview = "C:\\Tools\\_thumb.jpg";
  bool previewWritten = true;                                // the preview run leaves a JPEG
  // When set, the callback itself must put the output into files. The default run inserts the
  // output and reports success.
  std::function<RunOutcome(const EncoderCommand&)> encoder;  // replaces the default run
  // Called after the pump and while running is still true. Inside it, TerminateConversion answers
  // true and conversions.size() already counts the current run.
  std::function<void()> duringRun;  // a "cancel click" handled while waiting
  // Returned by GetCancelAnswer and put back to None by ResetCancelAnswer. Tests set it from
  // duringRun to play the user's answer to a cancel.
  CancelAnswer answer = CancelAnswer::None;
  bool running = false;
  // Set by Create and cleared by Release. ExpectRestored requires it to be false at the end of
  // every batch.
  bool created = false;
  bool mainEnabled = true;
  bool timerOn = false;
  int beeps = 0;
  std::vector<std::string> messages;
  std::vector<int> positions;
  // Every command handed to RunConversion, in order. Its size works as a run counter inside
  // callbacks: 1 during the first run, 3 during the second file's first pass in a two-pass batch.
  std::vector<EncoderCommand> conversions;
  // Entries carry "S " for the source, "O " for the output and "Q " for the output as quoted on
  // the command line, in the order they were set.
  std::vector<std::string> currentFields;
  // Posix makes Identify compare names with letter case. Windows lowercases them with AsciiLower
  // first.
  PathStyle style = PathStyle::Windows;

  // The same object fills all seven roles of the context, so all calls land in one log. style
  // picks how paths are built and compared.
  BatchResult Run() {
    BatchContext c{*this, *this, *this, *this, *this, *this, *this, style};
    return Button0Click(c);
  }

  // Only the entries starting with one of these.
  std::vector<std::string> Only(std::initializer_list<std::string> prefixes) const {
    // e.rfind(p, 0) == 0 tests for a prefix. The break keeps an entry that matches two prefixes
    // from being listed twice.
    std::vector<std::string> out;
    for (const auto& e : log)
      for (const auto& p : prefixes)
        if (e.rfind(p, 0) == 0) {
          out.push_back(e);
          break;
        }
    return out;
  }

  // IBatchHost
  void SetMainEnabled(bool on) override {
    mainEnabled = on;
    log.push_back(on ? "main on" : "main off");
  }
  // Scratch and encoder folder are the same, which is why the preview lands at
  // "C:\\Tools\\_thumb.jpg".
  std::string ScratchFolder() const override { return programFolder; }
  std::string EncoderFolder() const override { return programFolder; }
  int SourceCount() const override { return static_cast<int>(sources.size()); }
  // at() throws on an index outside the list instead of reading past it.
  std::string SourceAt(int i) const override { return sources.at(static_cast<std::size_t>(i)); }
  ConversionSettings ReadConversionSettings() const override { return settings; }
  void SetCurrentSource(const std::string& p) override { currentFields.push_back("S " + p); }
  void SetCurrentOutput(const std::string& p) override { currentFields.push_back("O " + p); }
  void SetQuotedOutput(const std::string& p) override { currentFields.push_back("Q " + p); }
  // GivenOutput answers an empty string for an index that is not here. The test with given names
  // shows that the runner then picks the name itself.
  std::map<int, std::string> givenOutputs;  // names decided before the batch
  // TakeSource answers false for these indexes, so the runner must leave those files out entirely.
  std::set<int> leftOut;
  // Each index TakeSource was asked for, in order. The test expects {0, 1, 2}, each asked exactly
  // once.
  std::vector<int> taken;
  std::string GivenOutput(int i) const override {
    auto it = givenOutputs.find(i);
    return it == givenOutputs.end() ? std::string() : it->second;
  }
  bool TakeSource(int i) override {
    taken.push_back(i);
    return leftOut.count(i) == 0;
  }

  // IProgressView
  void Create(IRunCanceller& canceller) override {
    // The view must be handed this same object as its canceller, the one whose TerminateConversion
    // reports the fake run.
    EXPECT_EQ(&canceller, static_cast<IRunCanceller*>(this));
    created = true;
    log.push_back("create");
  }
  void Show() override { log.push_back("show"); }
  void Release() override {
    created = false;
    log.push_back("release");
  }
  void SetProgressMax(int m) override { log.push_back("max " + std::to_string(m)); }
  void SetProgressPosition(int p) override {
    positions.push_back(p);
    log.push_back("pos " + std::to_string(p));
  }
  void SetLabel1(const std::string& t) override { log.push_back("label " + t); }
  void ClearImage1() override { log.push_back("clear"); }
  // Succeeds only for an existing file that is not in badJpegs. Either way the attempt is logged
  // with its path.
  bool LoadImage1(const std::string& path) override {
    bool ok = files.count(path) != 0 && badJpegs.count(path) == 0;
    log.push_back(std::string(ok ? "load " : "load-bad ") + path);
    return ok;
  }
  void SetTimer1Enabled(bool on) override {
    timerOn = on;
    log.push_back(on ? "timer on" : "timer off");
  }
  void ResetCancelAnswer() override {
    answer = CancelAnswer::None;
    log.push_back("reset cancel");
  }
  CancelAnswer GetCancelAnswer() const override { return answer; }
  // The enum value indexes the name table directly, so the table's order must follow the order of
  // PassRefusal's values.
  void PassRefused(PassRefusal why) override {
    static const char* names[] = {"line too long", "output is source", "not regular", "no source"};
    refusals.push_back(names[static_cast<int>(why)]);
    log.push_back(std::string("refused ") + names[static_cast<int>(why)]);
  }
  void SideThumbnailSkipped(const std::string& path) override {
    skippedThumbnails.push_back(path);
    log.push_back("skip thumbnail " + path);
  }

  // IProcessLauncher
  bool TerminateConversion() override { return running; }
  void StartThumbnailRun(const EncoderCommand& cmd) override {
    log.push_back("thumb " + cmd.Text);
    if (cmd.Arguments.back() == preview && previewWritten) files.insert(preview);
  }
  // The log entry, the recorded command, the pump and duringRun all come before the outcome is
  // chosen. A cancel played in duringRun therefore happens while the run counts as running.
  RunOutcome RunConversion(const EncoderCommand& cmd, IMessagePump& pump) override {
    log.push_back("run " + cmd.Text);
    conversions.push_back(cmd);
    running = true;
    pump.ProcessMessages();
    if (duringRun) duringRun();
    running = false;
    const std::string& out = cmd.Arguments.back();
    // Success unless the encoder callback says otherwise. Tests use {true, true, 1} for a non-zero
    // exit, {true, false, 0} for a crash, a default RunOutcome for an encoder that did not start,
    // and a fourth text field for a write error.
    RunOutcome outcome{true, true, 0};
    if (encoder)
      outcome = encoder(cmd);
    else
      files.insert(out);
    // An output there after the run was written by it, unless named untouched.
    if (files.count(out) && !untouched.count(out)) ++writes[out];
    return outcome;
  }
  // The encoder-missing test requires the message shown to contain this text.
  std::string EncoderSearchText() const override { return "/opt/tarnick/ffmpeg, PATH"; }
  void EndThumbnailRuns() override {
    ++thumbnailEnds;
    log.push_back("end thumbnails");
  }

  // IMessagePump, ISleeper, INotifier
  void ProcessMessages() override { log.push_back("pump"); }
  void Sleep(int ms) override { log.push_back("sleep " + std::to_string(ms)); }
  void Beep() override {
    ++beeps;
    log.push_back("beep");
  }
  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    log.push_back("message " + text);
  }

  // IFileOps
  bool Exists(const std::string& p) const override { return files.count(p) != 0; }
  void Delete(const std::string& p) override {
    files.erase(p);
    log.push_back("delete " + p);
  }
  bool ForceDirectories(const std::string& p) override {
    // The throw lets a test drive the runner's failure path outside the passes by leaving the
    // output folder empty.
    if (p.empty()) throw Exception("empty folder name");
    log.push_back("mkdir " + p);
    return true;
  }
  // 0 for any existing file and -1 for an absent one. No test here sets a real size.
  std::int64_t FileSize(const std::string& p) const override { return files.count(p) ? 0 : -1; }
  bool IsCompleteMp4(const std::string& p) const override {
    return files.count(p) != 0 && broken.count(p) == 0;
  }
  bool IsSideThumbnailImage(const std::string& p) const override {
    return files.count(p) != 0 && photos.count(p) == 0;
  }
  // Empty for an absent file. Otherwise "written N", where N is the write count, so every counted
  // write gives a new stamp.
  std::string ChangeStamp(const std::string& p) const override {
    if (!files.count(p)) return {};
    auto it = writes.find(p);
    return "written " + std::to_string(it == writes.end() ? 0 : it->second);
  }
  // Windows names ignore letter case; a link names its target. Sources
  // exist unless they are named missing.
  FileIdentity Identify(const std::string& path) const override {
    // A link is replaced by its target before comparing, so "/out/./a.mp4" and "/out/a.mp4" get
    // the same Path.
    std::string p = links.count(path) ? links.at(path) : path;
    FileIdentity id;
    id.Path = style == PathStyle::Windows ? AsciiLower(p) : p;
    // Each set entry is put through the same case rule as the path before comparing, so on Windows
    // "D:\\OUT\\Clip.MP4" matches "D:\\out\\clip.mp4".
    auto has = [&](const std::set<std::string>& set) {
      for (const auto& e : set)
        if ((style == PathStyle::Windows ? AsciiLower(e) : e) == id.Path) return true;
      return false;
    };
    // Folder wins over special, and special over regular. A path in none of these keeps the
    // default kind, as a missing source or a dangling link does.
    if (has(folders))
      id.Kind = FileKind::Folder;
    else if (has(specials))
      id.Kind = FileKind::Other;
    else if (has(files) ||
             (has(std::set<std::string>(sources.begin(), sources.end())) && !has(missing)))
      id.Kind = FileKind::Regular;
    // The inode comes from the resolved Path, so two spellings of one file get equal inodes.
    if (id.Exists()) id.Inode = std::hash<std::string>()(id.Path);
    return id;
  }
  std::set<std::string> missing;  // sources that are gone

  // The windows are back as before the batch.
  void ExpectRestored() const {
    EXPECT_TRUE(mainEnabled);
    EXPECT_FALSE(timerOn);
    EXPECT_FALSE(created);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.back(), "main on");
  }
};

// The full conversion text for the default one-pass settings and the single default source. Only
// the first test compares against it.
const std::string kLine =
    "ffmpeg.exe -i \"C:\\v\\a.avi\" -y -flags bitexact -s 320x240 -aspect 4:3 -vcodec libx264 "
    "-b 384k -r 15 -acodec libfaac -ab 64k -ar 24000 \"D:\\out\\a.mp4\"";

// Shows the whole sequence: the view is set up and the main window disabled before the folder is
// made. Each file then gets its label, a cleared image, a preview thumbnail from the scratch
// folder that is loaded and deleted, a cancel reset, a side thumbnail next to the output, and the
// run. It ends with beep, timer off, release and main on.
TEST(BatchRunner, OneFileOnePassRunsEveryStepInOrder) {
  FakeWorld w;
  BatchResult r = w.Run();
  const std::vector<std::string> expected{
      "create",
      "max 1",
      "pos 0",
      "show",
      "timer on",
      "main off",
      "mkdir D:\\out",
      "pos 0",
      "label a.avi -> a.mp4",
      "clear",
      "thumb -i \"C:\\v\\a.avi\" -f image2 -ss 5 -vframes 1 -s 80x60 -an \"C:\\Tools\\_thumb.jpg\"",
      "sleep 1000",
      "load C:\\Tools\\_thumb.jpg",
      "delete C:\\Tools\\_thumb.jpg",
      "reset cancel",
      "thumb -i \"C:\\v\\a.avi\" -f image2 -ss 1 -vframes 1 -s 160x120 -an \"D:\\out\\a.jpg\"",
      "sleep 1000",
      "run " + kLine,
      "pump",
      "beep",
      "timer off",
      "release",
      "main on"};
  EXPECT_EQ(w.log, expected);
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_EQ(r.PassesRun, 1);
  EXPECT_EQ(w.currentFields, (std::vector<std::string>{"S C:\\v\\a.avi", "O D:\\out\\a.mp4",
                                                       "Q \"D:\\out\\a.mp4\""}));
  EXPECT_TRUE(w.messages.empty());
}

// Every thumbnail run is followed by a one-second sleep. In two passes the preview is made again
// before the second pass, and the side thumbnail only before the last pass.
TEST(BatchRunner, RunsAndSleepsForPassesAndSideThumbnail) {
  struct Case {
    bool twoPass;
    bool side;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {false, true, {"thumb preview", "sleep 1000", "thumb side", "sleep 1000", "run"}},
      {false, false, {"thumb preview", "sleep 1000", "run"}},
      {true,
       true,
       {"thumb preview", "sleep 1000", "run -pass 1 -an", "thumb preview", "sleep 1000",
        "thumb side", "sleep 1000", "run -pass 2"}},
      {true,
       false,
       {"thumb preview", "sleep 1000", "run -pass 1 -an", "thumb preview", "sleep 1000",
        "run -pass 2"}},
  };
  for (const Case& c : cases) {
    FakeWorld w;
    w.settings.TwoPass = c.twoPass;
    w.settings.SideThumbnail = c.side;
    w.Run();
    std::vector<std::string> got;
    // Entries are folded into short labels. A run with an unrecognised "-pass" form is kept in
    // full so a mismatch shows the real text.
    for (const std::string& e : w.Only({"thumb", "sleep", "run"})) {
      if (e.rfind("thumb", 0) == 0)
        got.push_back(e.find("_thumb.jpg") != std::string::npos ? "thumb preview" : "thumb side");
      else if (e.rfind("run", 0) == 0)
        got.push_back(e.find(" -pass 1 -an -flags") != std::string::npos ? "run -pass 1 -an"
                      : e.find(" -pass 2 -flags") != std::string::npos   ? "run -pass 2"
                      : e.find("-pass") == std::string::npos             ? "run"
                                                                         : e);
      else
        got.push_back(e);
    }
    EXPECT_EQ(got, c.expected) << "twoPass " << c.twoPass << " side " << c.side;
    // Both passes write the same output.
    for (const auto& cmd : w.conversions) EXPECT_EQ(cmd.Arguments.back(), "D:\\out\\a.mp4");
  }
}

// The bar's maximum is the file count and each position is the number of files already finished.
// Three files of two passes give the initial 0, then 0, 0 for a, 1, 1 for b and 2, 2 for c.
TEST(BatchRunner, BarShowsFilesFinishedBeforeEachOne) {
  FakeWorld w;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi", "C:\\v\\c.avi"};
  w.settings.TwoPass = true;
  w.Run();
  EXPECT_EQ(w.Only({"max"}), std::vector<std::string>{"max 3"});
  EXPECT_EQ(w.positions, (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(w.conversions.size(), 6u);
}

// With no preview file nothing is loaded, and the image is only cleared once, at the file's start.
TEST(BatchRunner, MissingPreviewLeavesImageClearAndStillConverts) {
  FakeWorld w;
  w.previewWritten = false;  // a source shorter than 5 seconds
  BatchResult r = w.Run();
  EXPECT_TRUE(w.Only({"load"}).empty());
  EXPECT_EQ(w.Only({"clear"}).size(), 1u);
  EXPECT_EQ(w.conversions.size(), 1u);
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(w.beeps, 1);
}

// A leftover preview that does not decode is deleted once. The second file then finds no preview
// and loads nothing.
TEST(BatchRunner, LeftoverBadPreviewIsDeletedAndThePassGoesOn) {
  FakeWorld w;
  w.previewWritten = false;
  w.files.insert(w.preview);
  w.badJpegs.insert(w.preview);
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi"};
  BatchResult r = w.Run();
  EXPECT_EQ(
      w.Only({"load-bad", "delete"}),
      (std::vector<std::string>{"load-bad C:\\Tools\\_thumb.jpg", "delete C:\\Tools\\_thumb.jpg"}));
  EXPECT_FALSE(w.Exists(w.preview));
  EXPECT_EQ(w.conversions.size(), 2u);
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_TRUE(w.messages.empty());
}

// The preview written during a's conversion is first seen after b's label, which shows that the
// runner looks for it at the next pass's thumbnail step.
TEST(BatchRunner, LatePreviewIsShownByTheNextPass) {
  FakeWorld w;
  w.previewWritten = false;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi"};
  // The first file's preview appears only while its conversion runs.
  w.duringRun = [&] {
    if (w.conversions.size() == 1) w.files.insert(w.preview);
  };
  w.Run();
  EXPECT_EQ(w.Only({"load", "delete"}), (std::vector<std::string>{"load C:\\Tools\\_thumb.jpg",
                                                                  "delete C:\\Tools\\_thumb.jpg"}));
  auto loadAt = std::find(w.log.begin(), w.log.end(), "load C:\\Tools\\_thumb.jpg");
  auto secondLabel = std::find(w.log.begin(), w.log.end(), "label b.avi -> b.mp4");
  EXPECT_LT(secondLabel, loadAt);
}

// In all three cases a and c fail while only b converts. The message comes once however many
// passes failed, with one beep before it and one at the end.
TEST(BatchRunner, FailedRunsSetTheErrorFlagOnceAndTheBatchGoesOn) {
  struct Case {
    const char* name;
    RunOutcome outcome;
    bool writesOutput;
  };
  const std::vector<Case> cases{
      {"non-zero exit", {true, true, 1}, true},
      {"crash", {true, false, 0}, true},
      {"no output", {true, true, 0}, false},
  };
  for (const Case& c : cases) {
    FakeWorld w;
    w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi", "C:\\v\\c.avi"};
    // writesOutput decides whether a failing run leaves a file behind. Either way a.mp4 and c.mp4
    // must be gone afterwards.
    w.encoder = [&](const EncoderCommand& cmd) {
      bool bad = cmd.Arguments.back() != "D:\\out\\b.mp4";  // only b converts well
      if (!bad || c.writesOutput) w.files.insert(cmd.Arguments.back());
      return bad ? c.outcome : RunOutcome{true, true, 0};
    };
    BatchResult r = w.Run();
    EXPECT_EQ(r.End, BatchEnd::Completed) << c.name;
    EXPECT_TRUE(r.AnyPassFailed) << c.name;
    EXPECT_EQ(w.conversions.size(), 3u) << c.name;
    EXPECT_FALSE(w.Exists("D:\\out\\a.mp4") || w.Exists("D:\\out\\c.mp4")) << c.name;
    EXPECT_TRUE(w.Exists("D:\\out\\b.mp4")) << c.name;
    EXPECT_EQ(w.messages, std::vector<std::string>{std::string(UnsupportedFilesMessage)}) << c.name;
    EXPECT_EQ(w.beeps, 2) << c.name;
    // The last six entries: end beep, then the message and its beep, then the restore steps.
    std::vector<std::string> tail(w.log.end() - 6, w.log.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"beep", "message " + std::string(UnsupportedFilesMessage),
                                        "beep", "timer off", "release", "main on"}))
        << c.name;
    w.ExpectRestored();
  }
}

// A run that could not start stops the batch after the first conversion, so b is never tried.
TEST(BatchRunner, EncoderThatCannotStartEndsTheBatchWithWhereItWasLookedFor) {
  FakeWorld w;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi"};
  w.encoder = [](const EncoderCommand&) { return RunOutcome{}; };
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::EncoderMissing);
  EXPECT_EQ(w.conversions.size(), 1u);
  ASSERT_EQ(w.messages.size(), 1u);
  EXPECT_NE(w.messages[0].find("/opt/tarnick/ffmpeg, PATH"), std::string::npos);
  EXPECT_EQ(w.beeps, 1);
  w.ExpectRestored();
}

// The empty output folder makes ForceDirectories throw before any pass, and the batch ends as
// Aborted.
TEST(BatchRunner, FailureOutsideThePassesShowsTheUnknownErrorAndRestores) {
  FakeWorld w;
  w.settings.OutputFolder = "";  // the folder creation refuses it
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::Aborted);
  EXPECT_TRUE(w.conversions.empty());
  EXPECT_EQ(w.messages, std::vector<std::string>{std::string(UnknownErrorMessage)});
  EXPECT_EQ(w.beeps, 1);
  w.ExpectRestored();
}

// No view is created and nothing at all is logged.
TEST(BatchRunner, EmptySourceListDoesNothingAtAll) {
  FakeWorld w;
  w.sources.clear();
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::NothingToDo);
  EXPECT_TRUE(w.log.empty());
}

// With two passes each, run 3 is b's first pass. b's partial output is deleted, c is never
// started, and a's finished output stays.
TEST(BatchRunner, CancelRemovesThePartialOutputAndEndsTheBatch) {
  FakeWorld w;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi", "C:\\v\\c.avi"};
  w.settings.TwoPass = true;
  // Cancel the second file's first pass.
  w.duringRun = [&] {
    if (w.conversions.size() == 3) {
      ASSERT_TRUE(w.TerminateConversion());
      w.answer = CancelAnswer::Cancelled;
    }
  };
  // Once the answer is Cancelled the run reports that it did not end normally, as a terminated
  // process would.
  w.encoder = [&](const EncoderCommand& cmd) {
    w.files.insert(cmd.Arguments.back());  // partial output is there
    return w.answer == CancelAnswer::Cancelled ? RunOutcome{true, false, 0}
                                               : RunOutcome{true, true, 0};
  };
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  EXPECT_EQ(w.conversions.size(), 3u);
  EXPECT_TRUE(w.Exists("D:\\out\\a.mp4"));
  EXPECT_FALSE(w.Exists("D:\\out\\b.mp4"));
  EXPECT_FALSE(w.Exists("D:\\out\\c.mp4"));
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(w.beeps, 1);
  w.ExpectRestored();
}

// A cancel that did not take leaves a.mp4 in place and the batch goes on. The cancel answer is
// reset once for each file.
TEST(BatchRunner, FailedCancelKeepsTheOutputAndGoesOn) {
  FakeWorld w;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi"};
  w.duringRun = [&] {
    if (w.conversions.size() == 1) w.answer = CancelAnswer::NotCancelled;
  };
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_EQ(w.conversions.size(), 2u);
  EXPECT_TRUE(w.Exists("D:\\out\\a.mp4"));
  EXPECT_TRUE(w.Only({"delete D:"}).empty());
  // The answer is reset for the next run.
  EXPECT_EQ(w.Only({"reset cancel"}).size(), 2u);
}

// On Windows the first source's own name equals its output ignoring case, so it is refused. Its
// name still counts as taken, which pushes clip.avi to "(2)".
TEST(BatchRunner, OutputThatWouldReplaceItsSourceIsRefused) {
  FakeWorld w;
  w.sources = {"D:\\OUT\\Clip.MP4", "C:\\v\\clip.avi"};
  BatchResult r = w.Run();
  ASSERT_EQ(w.conversions.size(), 1u);
  // The refused file keeps its name taken, so the other cannot replace it.
  EXPECT_EQ(w.conversions[0].Arguments.back(), "D:\\out\\clip (2).mp4");
  EXPECT_TRUE(r.AnyPassFailed);
  EXPECT_EQ(w.messages, std::vector<std::string>{std::string(UnsupportedFilesMessage)});
}

// The source reaches /out/clip.mp4 through a link, so its output would be itself and no run is
// made.
TEST(BatchRunner, PosixOutputThatIsTheSameFileIsRefused) {
  FakeWorld w;
  w.links["/out/x/../clip.mp4"] = "/out/clip.mp4";
  w.files.insert("/out/clip.mp4");
  w.style = PathStyle::Posix;
  w.programFolder = "/opt/t";
  w.preview = "/opt/t/_thumb.jpg";
  w.settings.OutputFolder = "/out";
  w.sources = {"/out/x/../clip.mp4"};
  BatchResult r = w.Run();
  EXPECT_TRUE(w.conversions.empty());
  EXPECT_TRUE(r.AnyPassFailed);
}

// The second source's output would be itself, so it is refused, and that refusal is what sets
// AnyPassFailed.
TEST(BatchRunner, OutputNeverReplacesALaterSourceOfTheList) {
  FakeWorld w;
  w.style = PathStyle::Posix;
  w.programFolder = "/opt/t";
  w.preview = "/opt/t/_thumb.jpg";
  w.settings.OutputFolder = "/out";
  w.sources = {"/v/a.avi", "/out/a.mp4"};
  BatchResult r = w.Run();
  ASSERT_EQ(w.conversions.size(), 1u);
  EXPECT_EQ(w.conversions[0].Arguments.back(), "/out/a (2).mp4");
  EXPECT_TRUE(r.AnyPassFailed);  // the second names itself
}

// Names are compared ignoring case on Windows, yet each output keeps its own source's spelling:
// A.wmv becomes "A (3)".
TEST(BatchRunner, LaterSourceWithTheSameOutputNameIsNumbered) {
  FakeWorld w;
  w.sources = {"C:\\x\\a.avi", "C:\\y\\a.mkv", "C:\\z\\A.wmv"};
  w.settings.TwoPass = true;
  w.Run();
  std::vector<std::string> outputs;
  for (const auto& cmd : w.conversions) outputs.push_back(cmd.Arguments.back());
  EXPECT_EQ(outputs, (std::vector<std::string>{"D:\\out\\a.mp4", "D:\\out\\a.mp4",
                                               "D:\\out\\a (2).mp4", "D:\\out\\a (2).mp4",
                                               "D:\\out\\A (3).mp4", "D:\\out\\A (3).mp4"}));
  // Entries for the second source: the previews of both passes, then one side thumbnail, which
  // comes last.
  auto sides = w.Only({"thumb -i \"C:\\y"});
  ASSERT_EQ(sides.size(), 3u);  // two previews, one side thumbnail
  EXPECT_NE(sides[2].find("\"D:\\out\\a (2).jpg\""), std::string::npos);
  // One label per pass, so index 2 is the second file's first pass.
  EXPECT_NE(w.Only({"label"})[2].find("a.mkv -> a (2).mp4"), std::string::npos);
}

// The command line decides the names before it runs and shares the files
// among runners: a given name is used as it is, a file not taken is not
// touched at all, and each source is asked for once.
TEST(BatchRunner, GivenNamesAndSourcesLeftOut) {
  // Source 0 is left out, source 1 has a name given in advance, and source 2 is named by the
  // runner.
  FakeWorld w;
  w.sources = {"C:\\x\\a.avi", "C:\\y\\a.mkv", "C:\\z\\b.wmv"};
  w.settings.TwoPass = true;
  w.givenOutputs = {{1, "D:\\out\\a (2).mp4"}};
  w.leftOut = {0};
  const BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::Completed);
  EXPECT_EQ(w.taken, (std::vector<int>{0, 1, 2}));
  std::vector<std::string> outputs;
  for (const auto& cmd : w.conversions) outputs.push_back(cmd.Arguments.back());
  EXPECT_EQ(outputs, (std::vector<std::string>{"D:\\out\\a (2).mp4", "D:\\out\\a (2).mp4",
                                               "D:\\out\\b.mp4", "D:\\out\\b.mp4"}));
  // A file that was left out may not appear anywhere in the log.
  for (const auto& e : w.log) EXPECT_EQ(e.find("C:\\x\\a.avi"), std::string::npos) << e;
}

// Replacing "D:\\out" with "D:\\" and k letters adds k - 3 bytes to the line. So k = length -
// baseLength + 3 yields exactly the wanted length, which the ASSERT confirms before the run counts
// are checked.
TEST(BatchRunner, LineOfTenThousandBytesIsRefusedOneLessRuns) {
  FakeWorld base;
  const std::size_t baseLength = MakeConversionCommand(PathStyle::Windows, base.settings,
                                                       "C:\\v\\a.avi", "D:\\out\\a.mp4", 1, 1)
                                     .Text.size();
  for (std::size_t length : {CommandBufferSize - 1, CommandBufferSize}) {
    FakeWorld w;
    w.settings.OutputFolder = "D:\\" + std::string(length - baseLength + 3, 'o');
    BatchResult r = w.Run();
    ASSERT_EQ(MakeConversionCommand(PathStyle::Windows, w.settings, "C:\\v\\a.avi",
                                    w.settings.OutputFolder + "\\a.mp4", 1, 1)
                  .Text.size(),
              length);
    EXPECT_EQ(w.conversions.size(), length < CommandBufferSize ? 1u : 0u) << length;
    EXPECT_EQ(r.AnyPassFailed, length >= CommandBufferSize) << length;
  }
}

// The thumbnail command's argument after "-i" is the source, so only a's thumbnail step throws.
// a's pass fails, b still converts, and the windows are restored.
TEST(BatchRunner, ThrowingStepInsideAPassFailsOnlyThatPass) {
  struct ThrowingWorld : FakeWorld {
    void StartThumbnailRun(const EncoderCommand& cmd) override {
      if (cmd.Arguments[1] == "C:\\v\\a.avi") throw Exception("cannot start");
      FakeWorld::StartThumbnailRun(cmd);
    }
  } w;
  w.sources = {"C:\\v\\a.avi", "C:\\v\\b.avi"};
  BatchResult r = w.Run();
  ASSERT_EQ(w.conversions.size(), 1u);
  EXPECT_EQ(w.conversions[0].Arguments[1], "C:\\v\\b.avi");
  EXPECT_TRUE(r.AnyPassFailed);
  w.ExpectRestored();
}

// The number goes before the last extension only, and a name without an extension gets it at the
// end.
TEST(BatchRunner, NumberedOutputPath) {
  EXPECT_EQ(NumberedOutputPath("D:\\out\\a.mp4", 2), "D:\\out\\a (2).mp4");
  EXPECT_EQ(NumberedOutputPath("/o/a.b.mp4", 12), "/o/a.b (12).mp4");
  EXPECT_EQ(NumberedOutputPath("/o/a", 2), "/o/a (2)");
}

// Posix paths throughout, with scratch folder, encoder folder and preview all under "/opt/t".
FakeWorld PosixWorld() {
  FakeWorld w;
  w.style = PathStyle::Posix;
  w.programFolder = "/opt/t";
  w.preview = "/opt/t/_thumb.jpg";
  w.settings.OutputFolder = "/out";
  return w;
}

// Another spelling of a source is the source: no output may be written over
// it, and the one whose output is itself is refused.
TEST(BatchRunner, OutputNamesFollowIdentityNotText) {
  // "/out/./a.mp4" is the file /out/a.mp4, so the first output moves to "(2)" and the second
  // source is refused as its own output.
  FakeWorld w = PosixWorld();
  w.links["/out/./a.mp4"] = "/out/a.mp4";
  w.files.insert("/out/a.mp4");
  w.sources = {"/v/a.avi", "/out/./a.mp4"};
  BatchResult r = w.Run();
  ASSERT_EQ(w.conversions.size(), 1u);
  EXPECT_EQ(w.conversions[0].Arguments.back(), "/out/a (2).mp4");
  EXPECT_EQ(w.refusals, std::vector<std::string>{"output is source"});
  EXPECT_TRUE(r.AnyPassFailed);
}

// x.avi takes x.mp4, and the second takes "(2)". "(3)" is refused as its own output and its name
// stays taken, so the last two get "(4)" and "(5)".
TEST(BatchRunner, NumberingSkipsNamesTakenBySourcesAndKeepsCounting) {
  FakeWorld w = PosixWorld();
  w.sources = {"/a/x.avi", "/b/x.avi", "/out/x (3).mp4", "/c/x.avi", "/d/x.avi"};
  w.settings.SideThumbnail = false;
  w.Run();
  std::vector<std::string> outputs;
  for (const auto& cmd : w.conversions) outputs.push_back(cmd.Arguments.back());
  // "x (3).mp4" names itself and is refused; its name is never given.
  EXPECT_EQ(outputs, (std::vector<std::string>{"/out/x.mp4", "/out/x (2).mp4", "/out/x (4).mp4",
                                               "/out/x (5).mp4"}));
  EXPECT_EQ(w.refusals, std::vector<std::string>{"output is source"});
}

// An output written by an earlier file is taken even when a later base name
// reaches it by another spelling (a mount that ignores letter case).
TEST(BatchRunner, WrittenOutputIsTakenUnderAnyName) {
  // The link makes "/out/CLIP.mp4" the same file as the clip.mp4 written just before, so the
  // second output is numbered.
  FakeWorld w = PosixWorld();
  w.sources = {"/a/clip.avi", "/b/CLIP.avi"};
  w.links["/out/CLIP.mp4"] = "/out/clip.mp4";
  w.Run();
  ASSERT_EQ(w.conversions.size(), 2u);
  EXPECT_EQ(w.conversions[1].Arguments.back(), "/out/CLIP (2).mp4");
}

// Only an absent file or the program's own earlier thumbnail may be written over. A photo, a
// source of the batch or a folder makes the runner skip the thumbnail and report it, without
// failing the pass.
TEST(BatchRunner, SideThumbnailNeverReplacesASourceOrAForeignFile) {
  struct Case {
    const char* name;
    std::function<void(FakeWorld&)> setUp;
    bool written;
  };
  const std::vector<Case> cases{
      {"no file there", [](FakeWorld&) {}, true},
      {"an earlier thumbnail", [](FakeWorld& w) { w.files.insert("/out/holiday.jpg"); }, true},
      {"the user's photo",
       [](FakeWorld& w) {
         w.files.insert("/out/holiday.jpg");
         w.photos.insert("/out/holiday.jpg");
       },
       false},
      {"a thumbnail-sized source of the batch",
       [](FakeWorld& w) { w.sources.push_back("/out/holiday.jpg"); }, false},
      {"a folder", [](FakeWorld& w) { w.folders.insert("/out/holiday.jpg"); }, false},
  };
  for (const Case& c : cases) {
    FakeWorld w = PosixWorld();
    w.sources = {"/out/holiday.avi"};
    c.setUp(w);
    BatchResult r = w.Run();
    auto sides = w.Only({"thumb -i \"/out/holiday.avi\" -f image2 -ss 1"});
    EXPECT_EQ(sides.size(), c.written ? 1u : 0u) << c.name;
    EXPECT_EQ(w.skippedThumbnails,
              c.written ? std::vector<std::string>{} : std::vector<std::string>{"/out/holiday.jpg"})
        << c.name;
    EXPECT_FALSE(r.AnyPassFailed) << c.name;  // the conversion itself went well
    // Without the side thumbnail's run there is no second wait either.
    if (w.sources.size() == 1) {
      EXPECT_EQ(w.Only({"sleep"}).size(), c.written ? 2u : 1u) << c.name;
    }
  }
}

// The photo that is a source gets converted too; its output is numbered and
// its side thumbnail follows the output's number.
TEST(BatchRunner, SideThumbnailFollowsItsOutputsNumber) {
  // The first file's thumbnail name is held by the second source and skipped. The second file's
  // output is "holiday (2).mp4", so its thumbnail becomes "holiday (2).jpg".
  FakeWorld w = PosixWorld();
  w.sources = {"/out/holiday.avi", "/out/holiday.jpg"};
  w.photos.insert("/out/holiday.jpg");
  w.Run();
  EXPECT_EQ(w.skippedThumbnails, std::vector<std::string>{"/out/holiday.jpg"});
  auto sides = w.Only({"thumb -i \"/out/holiday.jpg\" -f image2 -ss 1"});
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_NE(sides[0].find("\"/out/holiday (2).jpg\""), std::string::npos);
}

// The preview path is itself a source, so no preview run is made and that file is never deleted.
// Both sources are still converted.
TEST(BatchRunner, PreviewOfTheSameNameAsASourceIsNeverRunNorDeleted) {
  FakeWorld w = PosixWorld();
  w.sources = {"/opt/t/_thumb.jpg", "/v/a.avi"};
  w.Run();
  EXPECT_TRUE(
      w.Only({"delete /opt/t/_thumb.jpg", "thumb -i \"/v/a.avi\" -f image2 -ss 5"}).empty());
  EXPECT_EQ(w.conversions.size(), 2u);
}

// A clean exit is not enough: the output must also pass IsCompleteMp4, and the outcome must carry
// no write error text.
TEST(BatchRunner, PassCountsOnlyWhenTheOutputIsACompleteMp4AndNoWriteFailed) {
  struct Case {
    const char* name;
    bool broken;
    std::string writeError;
    bool failed;
  };
  const std::vector<Case> cases{
      {"whole", false, "", false},
      {"no moov", true, "", true},
      {"write error in the log", false, "Error writing trailer of x.mp4: No space left on device",
       true},
  };
  for (const Case& c : cases) {
    FakeWorld w = PosixWorld();
    w.encoder = [&](const EncoderCommand& cmd) {
      w.files.insert(cmd.Arguments.back());
      if (c.broken) w.broken.insert(cmd.Arguments.back());
      return RunOutcome{true, true, 0, c.writeError};
    };
    BatchResult r = w.Run();
    EXPECT_EQ(r.AnyPassFailed, c.failed) << c.name;
    EXPECT_EQ(w.messages.size(), c.failed ? 1u : 0u) << c.name;
  }
}

// A failed or cancelled file leaves nothing its runs wrote at the output,
// and never removes an earlier file that its runs did not touch.
TEST(BatchRunner, FailedFileLeavesNoOutputButAnEarlierOneItDidNotTouch) {
  // kept is true only where the failing run never opened an output that existed before the batch.
  // Every other case must delete /out/a.mp4 exactly once.
  struct Case {
    const char* name;
    bool twoPass;
    bool earlier;    // an output from before the batch is there
    bool touches;    // the failing run opens the output
    bool broken;     // ... and leaves it without its index
    bool cancelled;  // the run is cancelled instead of failing
    RunOutcome failing;
    bool kept;
  };
  const std::vector<Case> cases{
      {"crash after writing", false, false, true, false, false, {true, false, 0}, false},
      {"crash over an earlier output", false, true, true, false, false, {true, false, 0}, false},
      {"exit 1 before opening the output", false, true, false, false, false, {true, true, 1}, true},
      {"no index", false, false, true, true, false, {true, true, 0}, false},
      {"write error", false, false, true, false, false, {true, true, 0, "No space left"}, false},
      {"second pass fails", true, false, true, false, false, {true, true, 1}, false},
      {"cancelled before opening the output",
       false,
       true,
       false,
       false,
       true,
       {true, false, 0},
       true},
      {"cancelled after writing", false, false, true, false, true, {true, false, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld w = PosixWorld();
    w.sources = {"/v/a.avi"};
    w.settings.TwoPass = c.twoPass;
    const std::string out = "/out/a.mp4";
    if (c.earlier) w.files.insert(out);
    if (!c.touches) w.untouched.insert(out);
    // conversions.size() includes the current run, so this is 1 for the only pass or 2 for the
    // second pass.
    const std::size_t failingRun = c.twoPass ? 2 : 1;
    w.duringRun = [&] {
      if (c.cancelled && w.conversions.size() == failingRun) w.answer = CancelAnswer::Cancelled;
    };
    w.encoder = [&](const EncoderCommand& cmd) {
      const bool fails = w.conversions.size() == failingRun;
      if (!fails || c.touches) w.files.insert(cmd.Arguments.back());
      if (fails && c.broken) w.broken.insert(cmd.Arguments.back());
      return fails ? c.failing : RunOutcome{true, true, 0};
    };
    const BatchResult r = w.Run();
    EXPECT_EQ(r.AnyPassFailed, !c.cancelled);
    EXPECT_EQ(w.Exists(out), c.kept);
    EXPECT_EQ(w.Only({"delete /out/a.mp4"}).size(), c.kept ? 0u : 1u);
  }
}

// The pipe and the missing file are refused before any thumbnail or run, so only b makes its two
// thumbnails.
TEST(BatchRunner, SourceThatIsNoRegularFileIsRefusedBeforeAnyRun) {
  FakeWorld w = PosixWorld();
  w.sources = {"/v/pipe.avi", "/v/gone.avi", "/v/b.avi"};
  w.specials.insert("/v/pipe.avi");
  w.missing.insert("/v/gone.avi");
  BatchResult r = w.Run();
  ASSERT_EQ(w.conversions.size(), 1u);
  EXPECT_EQ(w.conversions[0].Arguments[1], "/v/b.avi");
  EXPECT_EQ(w.Only({"thumb"}).size(), 2u);  // only b's preview and side thumbnail
  EXPECT_EQ(w.refusals, (std::vector<std::string>{"not regular", "no source"}));
  EXPECT_TRUE(r.AnyPassFailed);
  EXPECT_EQ(r.End, BatchEnd::Completed);
}

// A folder in the list gets no label, no refusal and no failure. The file listed under it is
// converted in both passes.
TEST(BatchRunner, FolderOfTheListIsPassedOverWithoutFailure) {
  FakeWorld w = PosixWorld();
  w.sources = {"/fold/sub", "/fold/sub/x.mov"};
  w.folders.insert("/fold/sub");
  w.settings.TwoPass = true;
  BatchResult r = w.Run();
  EXPECT_EQ(w.conversions.size(), 2u);
  EXPECT_FALSE(r.AnyPassFailed);
  EXPECT_TRUE(w.messages.empty());
  EXPECT_EQ(w.Only({"label"}).size(), 2u);  // no label for the folder
  EXPECT_TRUE(w.refusals.empty());
}

// A folder name longer than CommandBufferSize makes the line too long whatever else is in it.
TEST(BatchRunner, RefusalsSayWhy) {
  FakeWorld w = PosixWorld();
  w.settings.OutputFolder = "/" + std::string(CommandBufferSize, 'o');
  w.Run();
  EXPECT_EQ(w.refusals, std::vector<std::string>{"line too long"});
}

// The cancelled file's thumbnail runs are ended and what they wrote goes.
TEST(BatchRunner, CancelEndsThumbnailRunsAndRemovesWhatTheyWrote) {
  // Run 2 is b's only pass. During it the side thumbnail and a late preview appear, then the
  // cancel comes. Thumbnail runs must be ended before b's files are removed, and a's thumbnail
  // stays.
  FakeWorld w = PosixWorld();
  w.sources = {"/v/a.avi", "/v/b.avi"};
  w.duringRun = [&] {
    if (w.conversions.size() == 2) {
      w.files.insert("/out/b.jpg");         // the side thumbnail came
      w.files.insert("/opt/t/_thumb.jpg");  // a late preview
      w.answer = CancelAnswer::Cancelled;
    }
  };
  w.encoder = [&](const EncoderCommand& cmd) {
    w.files.insert(cmd.Arguments.back());
    return RunOutcome{true, w.answer != CancelAnswer::Cancelled, 0};
  };
  w.files.insert("/out/a.jpg");
  BatchResult r = w.Run();
  EXPECT_EQ(r.End, BatchEnd::Cancelled);
  EXPECT_EQ(w.thumbnailEnds, 1);
  EXPECT_FALSE(w.Exists("/out/b.mp4"));
  EXPECT_FALSE(w.Exists("/out/b.jpg"));
  EXPECT_FALSE(w.Exists("/opt/t/_thumb.jpg"));
  EXPECT_TRUE(w.Exists("/out/a.jpg"));  // the finished file keeps its thumbnail
  // Ended before their files are removed.
  auto order = w.Only({"end thumbnails", "delete /out/b.jpg"});
  EXPECT_EQ(order, (std::vector<std::string>{"end thumbnails", "delete /out/b.jpg"}));
}

// A two-pass file makes a preview, pass 1 of 2, then preview and side thumbnail before pass 2 of
// 2.
TEST(BatchRunner, CommandsCarryTheirKindAndPass) {
  struct KindWorld : FakeWorld {
    std::vector<std::string> kinds;
    void StartThumbnailRun(const EncoderCommand& cmd) override {
      kinds.push_back(cmd.Kind == EncoderRunKind::PreviewThumbnail ? "preview" : "side");
      FakeWorld::StartThumbnailRun(cmd);
    }
    RunOutcome RunConversion(const EncoderCommand& cmd, IMessagePump& pump) override {
      EXPECT_EQ(cmd.Kind, EncoderRunKind::Conversion);
      kinds.push_back("pass " + std::to_string(cmd.Pass) + "/" + std::to_string(cmd.Passes));
      return FakeWorld::RunConversion(cmd, pump);
    }
  } w;
  w.settings.TwoPass = true;
  w.Run();
  EXPECT_EQ(w.kinds,
            (std::vector<std::string>{"preview", "pass 1/2", "preview", "side", "pass 2/2"}));
}

// Each of the three endings shown here carries its own message identifier: unsupported files,
// encoder not started, and unknown error.
TEST(BatchRunner, MessagesCarryTheirIdentifier) {
  struct IdWorld : FakeWorld {
    std::vector<BatchMessage> ids;
    void ShowBatchMessage(BatchMessage id, const std::string& text) override {
      ids.push_back(id);
      FakeWorld::ShowBatchMessage(id, text);
    }
  };
  IdWorld failed;
  failed.encoder = [](const EncoderCommand&) { return RunOutcome{true, true, 1}; };
  failed.Run();
  EXPECT_EQ(failed.ids, std::vector<BatchMessage>{BatchMessage::UnsupportedFiles});
  EXPECT_EQ(failed.messages, std::vector<std::string>{std::string(UnsupportedFilesMessage)});
  IdWorld missing;
  missing.encoder = [](const EncoderCommand&) { return RunOutcome{}; };
  missing.Run();
  EXPECT_EQ(missing.ids, std::vector<BatchMessage>{BatchMessage::EncoderNotStarted});
  IdWorld aborted;
  aborted.settings.OutputFolder = "";
  aborted.Run();
  EXPECT_EQ(aborted.ids, std::vector<BatchMessage>{BatchMessage::UnknownError});
}

// Words with blanks or shell characters are put in single quotes, an empty word becomes '', and a
// single quote inside is closed, escaped and reopened.
TEST(CommandLine, ShellQuotedWordsReadBack) {
  EXPECT_EQ(ShellQuoted({"ffmpeg", "-i", "/v/a b.avi", "-b:v", "384k", "it's", "", "$x", "a\"b"}),
            "ffmpeg -i '/v/a b.avi' -b:v 384k 'it'\\''s' '' '$x' 'a\"b'");
}

}  // namespace
}  // namespace tarnick
