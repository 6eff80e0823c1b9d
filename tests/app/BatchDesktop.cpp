#include <gtest/gtest.h>

#include <algorithm>

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "app/BatchDriver.h"
#include "app/BatchWait.h"
#include "platform/DesktopSession.h"
#include "support/FakeEncoder.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

using testsupport::FakeEncoderFolder;
using testsupport::ScopedEnv;

// What the desktop was told, with the main window's title at each step.
struct FakeDesktop : IDesktopSession {
  struct Step {
    std::optional<double> fraction;
    int count;
    std::string title;
    bool operator==(const Step&) const = default;
  };
  QWidget* main = nullptr;
  std::vector<Step> steps;
  std::vector<std::pair<std::string, std::string>> notes;

  void LauncherProgress(std::optional<double> fraction, int count) override {
    steps.push_back({fraction, count, main->windowTitle().toStdString()});
  }
  void Notify(const std::string& summary, const std::string& body) override {
    notes.emplace_back(summary, body);
  }
  bool OpenFolder(const std::string&) override { return true; }
};

// Three files, the last of which the encoder fails.
class BatchDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    main.setWindowTitle("Tarnick");
    desktop.main = &main;
    driver.SetMainWindow(&main);
    driver.SetDesktop(&desktop);
    settings.OutputFolder = enc.Path("out");
    settings.SideThumbnail = false;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
      sources.push_back(enc.MakeFile(name, std::string(5500, 'v')));
  }

  BatchResult Run() {
    ScopedEnv fail("FAKE_FFMPEG_FAIL_NAME", "c.avi");
    return apptest::RunBatch(driver, BatchRequest{sources, settings, enc.Folder()});
  }

  FakeEncoderFolder enc;
  QWidget main;
  FakeDesktop desktop;
  TBatchDriver driver;
  DialogRecorder dialogs;
  ConversionSettings settings;
  std::vector<std::string> sources;
};

TEST_F(BatchDesktop, TitleAndLauncherShowTheProgressAndClearAtTheEnd) {
  driver.InFront = [] { return true; };
  Run();
  using S = FakeDesktop::Step;
  ASSERT_GE(desktop.steps.size(), 5u);
  EXPECT_EQ(desktop.steps.front(), (S{0.0, 3, "0% - Tarnick"}));
  EXPECT_EQ(desktop.steps[desktop.steps.size() - 2], (S{1.0, 0, "100% - Tarnick"}));
  EXPECT_EQ(desktop.steps.back(), (S{std::nullopt, 0, "Tarnick"}));
  // In between, the share only grows and the files left only fall; each
  // file's end is shown.
  for (std::size_t i = 1; i + 1 < desktop.steps.size(); ++i) {
    EXPECT_GE(*desktop.steps[i].fraction, *desktop.steps[i - 1].fraction) << i;
    EXPECT_LE(desktop.steps[i].count, desktop.steps[i - 1].count) << i;
  }
  for (const S& end : {S{1.0 / 3, 2, "33% - Tarnick"}, S{2.0 / 3, 1, "66% - Tarnick"}})
    EXPECT_NE(std::find(desktop.steps.begin(), desktop.steps.end(), end), desktop.steps.end())
        << end.title;
  EXPECT_EQ(main.windowTitle(), "Tarnick");
}

// Told only to a user who is elsewhere: in front, the windows say it.
TEST_F(BatchDesktop, EndIsNotifiedWhenNoWindowIsInFront) {
  for (const bool inFront : {true, false}) {
    desktop.notes.clear();
    driver.InFront = [inFront] { return inFront; };
    Run();
    if (inFront) {
      EXPECT_TRUE(desktop.notes.empty());
      continue;
    }
    ASSERT_EQ(desktop.notes.size(), 1u);
    EXPECT_EQ(desktop.notes[0].first, "変換が終わりました");
    EXPECT_EQ(desktop.notes[0].second, "2 件を変換、1 件は失敗しました");
  }
  // The end message still comes, after the notification.
  EXPECT_EQ(dialogs.Boxes.size(), 2u);
}

}  // namespace
}  // namespace tarnick
