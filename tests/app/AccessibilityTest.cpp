// The windows as assistive technology sees them: every control through
// Qt's accessibility interfaces alone (role, name, value, actions).
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/BatchWait.h"
#include "app/Mainwindow1.h"
#include "app/Mainwindow1Layout.h"
#include "app/Progresswindow1.h"
#include "app/Progresswindow1Layout.h"
#include "controls/Accessible.h"
#include "controls/Digitbar.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "support/FakeEncoder.h"
#include "toolkit/CheckBox.h"
#include "toolkit/Dialogs.h"
#include "toolkit/StaticLabel.h"
#include "toolkit/TrackBar.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;
namespace T = MainForm1Text;
using testsupport::FakeEncoderFolder;
using testsupport::ScopedEnv;

// What a hint or caption reads as: without its leading blanks.
QString Spoken(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
}

QAccessibleInterface* Face(QWidget* w) {
  return QAccessible::queryAccessibleInterface(w);
}

class AccessibilityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallControlAccessibility(); }

  void SetUp() override {
    fs::copy_file(TARNICK_SOURCE_DIR "/data/profile.txt", enc.Path("profile.txt"));
    std::ofstream(enc.Path("Tarnick.ini"), std::ios::binary)
        << "[SET2]\r\nC11=" << enc.Path("out") << "\r\n";
    TMainFormOptions o;
    o.ProgramFolder = enc.Folder();
    o.ProgramPath = enc.Path("tarnick");
    o.Arguments = std::vector<std::string>{};
    o.Open = [this](const std::string& target, bool) { opened.push_back(target); };
    w = std::make_unique<TMainForm1>(o);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.get(), &activate);
    w->show();
  }

  void TearDown() override {
    if (w) apptest::WaitForBatch(w->BatchDriver());
  }

  // Lets a press made through an action run (it waits for the event loop).
  static void Turn() { QCoreApplication::processEvents(); }

  QWidget* Named(const char* name) const {
    QWidget* c = w->findChild<QWidget*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  FakeEncoderFolder enc;
  DialogRecorder dialogs;
  std::vector<std::string> opened;
  std::unique_ptr<TMainForm1> w;
};

struct FaceCase {
  const char* Control;
  QAccessible::Role Role;
  std::function<QString(TMainForm1&)> Name;
  std::function<QString(TMainForm1&)> Description = [](TMainForm1&) { return QString(); };
};

TEST_F(AccessibilityTest, EveryControlOfTheMainWindowHasItsRoleAndName) {
  auto is = [](std::string_view s) { return [s](TMainForm1&) { return Spoken(s); }; };
  const FaceCase cases[] = {
      {"Button4", QAccessible::PushButton, is(T::InfoCaption), is(T::InfoHint)},
      {"Button3", QAccessible::PushButton, is(T::GuideCaption), is(T::GuideHint)},
      {"Button2", QAccessible::PushButton, is(T::MinimiseCaption), is(T::MinimiseHint)},
      {"Button1", QAccessible::PushButton, is(T::CloseCaption), is(T::CloseHint)},
      {"Button5", QAccessible::PushButton, is(T::ClearCaption), is(T::ClearHint)},
      {"Button10", QAccessible::PushButton, is(T::StartCaption), is(T::StartHint)},
      {"Button11", QAccessible::PushButton, is(T::TransferCaption), is(T::TransferHint)},
      {"Panel11", QAccessible::Grouping, is(T::DropCaption), is(T::DropHint)},
      {"Panel5", QAccessible::Grouping, is("")},
      {"L1_00", QAccessible::StaticText, is(T::PresetLabel)},
      {"ShadowLabel4", QAccessible::StaticText, is(T::VideoKbpsLabel)},
      {"Label2", QAccessible::StaticText, is(T::SampleRate0)},
      {"Label5", QAccessible::StaticText, is(T::FrameSize5)},
      {"Bevel1", QAccessible::Separator, is("")},
      {"DigitBar1", QAccessible::SpinBox, is(T::FrameRateHint)},
      {"DigitBar2", QAccessible::SpinBox, is(T::VideoKbpsHint)},
      {"DigitBar3", QAccessible::SpinBox, is(T::AudioKbpsHint)},
      {"TrackBar1", QAccessible::Slider, is(T::SampleRateHint)},
      {"TrackBar2", QAccessible::Slider, is(T::FrameSizeHint)},
      {"SpinEdit1", QAccessible::SpinBox, is(T::ThumbnailHint)},
      {"CheckBox1", QAccessible::CheckBox, is(T::TwoPassCaption), is(T::TwoPassHint)},
      {"CheckBox2", QAccessible::CheckBox, is(T::ThumbnailCaption), is(T::ThumbnailHint)},
      {"ListBox1", QAccessible::List, is(T::SourceListHint)},
      // Named by its hint, which follows the folder it holds.
      {"C1_03", QAccessible::EditableText,
       [](TMainForm1& f) { return QString::fromStdString(f.C1_03->Text()); }},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.Control);
    QAccessibleInterface* face = Face(Named(c.Control));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), c.Role);
    EXPECT_EQ(face->text(QAccessible::Name), c.Name(*w));
    EXPECT_EQ(face->text(QAccessible::Description), c.Description(*w));
  }
  QAccessibleInterface* window = Face(w.get());
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), Spoken(T::Title));
}

// Value, minimum and maximum as the control itself tells them.
std::array<int, 3> Shown(QWidget* w) {
  if (auto* d = dynamic_cast<TDigitBar*>(w)) return {d->Position(), d->Min(), d->Max()};
  if (auto* t = dynamic_cast<TTrackBar*>(w)) return {t->Position(), t->Min(), t->Max()};
  if (auto* s = dynamic_cast<TKitSpinEdit*>(w))
    return {int(s->GetValue()), int(s->MinValue()), int(s->MaxValue())};
  ADD_FAILURE() << "no value control";
  return {};
}

TEST_F(AccessibilityTest, ValueControlsShowTheirValueAndRange) {
  for (const char* name :
       {"DigitBar1", "DigitBar2", "DigitBar3", "TrackBar1", "TrackBar2", "SpinEdit1"}) {
    SCOPED_TRACE(name);
    QWidget* control = Named(name);
    QAccessibleValueInterface* value = Face(control)->valueInterface();
    ASSERT_NE(value, nullptr);
    const std::array<int, 3> shown = Shown(control);
    EXPECT_EQ(value->currentValue().toInt(), shown[0]);
    EXPECT_EQ(value->minimumValue().toInt(), shown[1]);
    EXPECT_EQ(value->maximumValue().toInt(), shown[2]);
    EXPECT_EQ(Face(control)->text(QAccessible::Value).toInt(), shown[0]);
  }
  // The interface follows a later move.
  w->DigitBar2->SetPosition(w->DigitBar2->Position() + 7);
  EXPECT_EQ(Face(w->DigitBar2)->valueInterface()->currentValue().toInt(), w->DigitBar2->Position());
}

TEST_F(AccessibilityTest, SettingADigitBarsValueMovesItAsTheUserWould) {
  TDigitBar* bar = w->DigitBar2;
  QAccessibleValueInterface* value = Face(bar)->valueInterface();
  ASSERT_NE(value, nullptr);
  struct Case {
    double Given;
    int Expected;
  };
  const Case cases[] = {
      {512, 512},
      {300.6, 301},                             // AT-SPI hands doubles over
      {double(bar->Max()) + 1000, bar->Max()},  // held in the range
      {double(bar->Min()) - 1, bar->Min()},
  };
  // The window's own handler is kept and runs too.
  const auto windowsHandler = bar->OnChange;
  std::vector<int> changes;
  bar->OnChange = [&](TDigitBar* sender) {
    EXPECT_EQ(sender, bar);
    changes.push_back(sender->Position());
    if (windowsHandler) windowsHandler(sender);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Given);
    changes.clear();
    value->setCurrentValue(c.Given);
    EXPECT_EQ(bar->Position(), c.Expected);
    EXPECT_EQ(changes, std::vector<int>{c.Expected});
  }
  // The batch reads what the bar shows.
  value->setCurrentValue(512);
  EXPECT_EQ(w->ReadConversionSettings().VideoKbps, 512);
  bar->OnChange = windowsHandler;
}

TEST_F(AccessibilityTest, ADisabledControlTakesNoValueAndNoPress) {
  w->TakeDroppedPaths({enc.MakeFile("a.avi")});
  ASSERT_TRUE(w->Button10->isEnabled());
  w->DigitBar2->setEnabled(false);
  const int before = w->DigitBar2->Position();
  Face(w->DigitBar2)->valueInterface()->setCurrentValue(before + 10);
  EXPECT_EQ(w->DigitBar2->Position(), before);

  w->Button10->setEnabled(false);
  QAccessibleActionInterface* actions = Face(w->Button10)->actionInterface();
  ASSERT_NE(actions, nullptr);
  EXPECT_FALSE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  EXPECT_TRUE(Face(w->Button10)->state().disabled);
  actions->doAction(QAccessibleActionInterface::pressAction());
  Turn();
  EXPECT_FALSE(w->BatchRunning());
  EXPECT_TRUE(enc.WorkRuns().empty());
}

TEST_F(AccessibilityTest, PressActionsClickTheFadeButtons) {
  w->TakeDroppedPaths({enc.MakeFile("a.avi"), enc.MakeFile("b.avi")});
  struct Case {
    const char* Control;
    std::function<bool()> Done;
  };
  const Case cases[] = {
      // The information page, or the About box where the build names none.
      {"Button4", [this] { return opened.size() + dialogs.Boxes.size() == 1; }},
      {"Button5", [this] { return w->Sources().empty() && w->ListBox1->count() == 0; }},
      {"Button1", [this] { return !w->isVisible(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Control);
    QAccessibleActionInterface* actions = Face(Named(c.Control))->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(c.Done());
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Run once the call is answered, never inside it.
    EXPECT_FALSE(c.Done());
    Turn();
    EXPECT_TRUE(c.Done());
  }
}

TEST_F(AccessibilityTest, PressingTheStartButtonRunsTheBatch) {
  const std::string source = enc.MakeFile("clip.avi");
  w->TakeDroppedPaths({source});
  Face(w->Button10)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Turn();
  EXPECT_TRUE(w->BatchRunning());
  EXPECT_FALSE(w->isEnabled());
  ASSERT_TRUE(apptest::WaitForBatch(w->BatchDriver()));
  EXPECT_TRUE(fs::exists(enc.Path("out/clip.mp4")));
  EXPECT_TRUE(w->isEnabled());
}

TEST_F(AccessibilityTest, TheProgressWindowShowsItsFilesItsProgressAndItsCancel) {
  ScopedEnv hang("FAKE_FFMPEG_HANG", "1");
  w->TakeDroppedPaths({enc.MakeFile("a.avi"), enc.MakeFile("b.avi")});
  w->Button10->PerformClick();
  TProgressForm1* form = w->BatchDriver().View().Form();
  ASSERT_NE(form, nullptr);
  // The first pass has begun: its names are on the window.
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        Turn();
        return form->Label1->Caption().find("a.avi") != std::string::npos;
      },
      30000));

  QAccessibleInterface* window = Face(form);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), Spoken(ProgressForm1Text::Title));
  for (TAutoLabel* label : {form->Label1, form->Label2}) {
    EXPECT_EQ(Face(label)->role(), QAccessible::StaticText);
    EXPECT_EQ(Face(label)->text(QAccessible::Name), QString::fromStdString(label->Caption()));
  }
  QAccessibleInterface* bar = Face(form->ProgressBar1);
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), form->ProgressBar1->Position());
  EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 2);
  EXPECT_EQ(bar->text(QAccessible::Value), QString::fromStdString(form->ProgressBar1->Text()));
  // Only the batch moves it.
  bar->valueInterface()->setCurrentValue(1);
  EXPECT_EQ(form->ProgressBar1->Position(), 0);

  QAccessibleInterface* cancel = Face(form->Button1);
  EXPECT_EQ(cancel->role(), QAccessible::PushButton);
  EXPECT_EQ(cancel->text(QAccessible::Name), Spoken(ProgressForm1Text::CancelCaption));
  EXPECT_EQ(cancel->text(QAccessible::Description), Spoken(ProgressForm1Text::CancelHint));
  cancel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(apptest::WaitForBatch(w->BatchDriver()));
  EXPECT_EQ(w->BatchDriver().View().Form(), nullptr);
  EXPECT_FALSE(fs::exists(enc.Path("out/a.mp4")));
}

}  // namespace
}  // namespace tarnick
