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
#include <set>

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
#include "toolkit/ComboBox.h"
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
      // Marks for captions: named by what they do, said once.
      {"Button4", QAccessible::PushButton, is(T::InfoHint)},
      {"Button3", QAccessible::PushButton, is(T::GuideHint)},
      {"Button2", QAccessible::PushButton, is(T::MinimiseHint)},
      {"Button1", QAccessible::PushButton, is(T::CloseHint)},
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
      // Their words, told when they take the focus.
      {"TrackBar1", QAccessible::Slider, is(T::SampleRateHint), is("44100 Hz")},
      {"TrackBar2", QAccessible::Slider, is(T::FrameSizeHint), is("320x240")},
      // The hint is the check box's, which turns the thumbnail on.
      {"SpinEdit1", QAccessible::SpinBox, is("ｻﾑﾈｲﾙ画像の位置(秒)")},
      {"CheckBox1", QAccessible::CheckBox, is(T::TwoPassCaption), is(T::TwoPassHint)},
      {"CheckBox2", QAccessible::CheckBox, is(T::ThumbnailCaption), is(T::ThumbnailHint)},
      {"ListBox1", QAccessible::List, is(T::SourceListHint)},
      // Named by what it is, not by the folder its hint follows.
      {"C1_03", QAccessible::EditableText, is(T::OutputFolderHint)},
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
  // The field a screen reader meets inside the folder control, before and
  // after the folder changes.
  for (const char* folder : {"", "/srv/videos"}) {
    if (*folder) w->C1_03->SetText(folder);
    QAccessibleInterface* field = Face(w->C1_03->Editor());
    EXPECT_EQ(field->text(QAccessible::Name), Spoken(T::OutputFolderHint));
    EXPECT_EQ(field->text(QAccessible::Value), QString::fromStdString(w->C1_03->Text()));
  }
}

// The bars' positions are rows of tables: read as the rate and the frame
// they stand for, and Increase gives more of it.
TEST_F(AccessibilityTest, BarsAreReadAsWhatTheyStandFor) {
  struct Case {
    TTrackBar* Bar;
    int Value, Min, Max;
    const char* Words;
    const char* WordsAfterIncrease;
    double Asked;  // the nearest row's number is taken
    const char* WordsAsked;
  };
  const Case cases[] = {
      {w->TrackBar1, 44100, 24000, 48000, "44100 Hz", "48000 Hz", 25000, "24000 Hz"},
      {w->TrackBar2, 320, 160, 720, "320x240", "640x480", 470, "480x272"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words);
    QAccessibleInterface* face = Face(c.Bar);
    QAccessibleValueInterface* value = face->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), c.Value);
    EXPECT_EQ(value->minimumValue().toInt(), c.Min);
    EXPECT_EQ(value->maximumValue().toInt(), c.Max);
    EXPECT_EQ(face->text(QAccessible::Value), c.Words);
    face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(face->text(QAccessible::Value), c.WordsAfterIncrease);
    EXPECT_GT(value->currentValue().toInt(), c.Value);
    value->setCurrentValue(c.Asked);
    EXPECT_EQ(face->text(QAccessible::Value), c.WordsAsked);
  }
  // What the window then runs with.
  const ConversionSettings s = w->ReadConversionSettings();
  EXPECT_EQ(s.SampleRateHz, 24000);
  EXPECT_EQ(std::pair(s.FrameWidth, s.FrameHeight), std::pair(480, 272));
  // The digit bars' values with their units.
  EXPECT_EQ(Face(w->DigitBar2)->text(QAccessible::Value),
            QString::number(w->DigitBar2->Position()) + " kbps");
  EXPECT_EQ(Face(w->DigitBar1)->text(QAccessible::Value),
            QString::number(w->DigitBar1->Position()) + " fps");
}

// The preset list tells a change of preset as a change of value (which a
// screen reader speaks), named by the preset it shows.
TEST_F(AccessibilityTest, ThePresetListTellsTheChosenPreset) {
  auto* list = w->findChild<TCustomComboBox*>("C2_00");
  ASSERT_NE(list, nullptr);
  ASSERT_GT(list->count(), 3);
  QAccessibleInterface* face = Face(list);
  EXPECT_EQ(face->role(), QAccessible::ComboBox);
  EXPECT_EQ(face->text(QAccessible::Name), list->currentText());
  EXPECT_EQ(face->text(QAccessible::Description), Spoken(T::PresetListHint));
  ASSERT_NE(face->valueInterface(), nullptr);
  EXPECT_EQ(face->valueInterface()->maximumValue().toInt(), list->count() - 1);

  // (That a change is heard is seen on the accessibility bus.)
  face->valueInterface()->setCurrentValue(2);
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(face->text(QAccessible::Name), list->currentText());
  // The window took the preset as a user's choice.
  EXPECT_EQ(w->ReadConversionSettings().FrameWidth,
            w->TrackBar2->PositionValue(w->TrackBar2->Position()));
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
  for (const char* name : {"DigitBar1", "DigitBar2", "DigitBar3", "SpinEdit1"}) {
    SCOPED_TRACE(name);
    QWidget* control = Named(name);
    QAccessibleValueInterface* value = Face(control)->valueInterface();
    ASSERT_NE(value, nullptr);
    const std::array<int, 3> shown = Shown(control);
    EXPECT_EQ(value->currentValue().toInt(), shown[0]);
    EXPECT_EQ(value->minimumValue().toInt(), shown[1]);
    EXPECT_EQ(value->maximumValue().toInt(), shown[2]);
    EXPECT_TRUE(Face(control)->text(QAccessible::Value).startsWith(QString::number(shown[0])));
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
  // Not a second window named as the main one.
  EXPECT_EQ(window->text(QAccessible::Name), "変換の進行状況");
  for (TAutoLabel* label : {form->Label1, form->Label2}) {
    EXPECT_EQ(Face(label)->role(), QAccessible::StaticText);
    EXPECT_EQ(Face(label)->text(QAccessible::Name), QString::fromStdString(label->Caption()));
  }
  // The bar: the file it stands for and its place, the batch's share done.
  QAccessibleInterface* bar = Face(form->ProgressBar1);
  EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
  EXPECT_EQ(bar->text(QAccessible::Name), "a.avi (2 件中 1 件目)");
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0);
  EXPECT_EQ(bar->valueInterface()->maximumValue().toInt(), 100);
  EXPECT_EQ(bar->text(QAccessible::Value), "0 %");
  EXPECT_FALSE(bar->actionInterface() && bar->actionInterface()->actionNames().contains(
                                             QAccessibleActionInterface::increaseAction()));
  // Only the batch moves it.
  bar->valueInterface()->setCurrentValue(50);
  EXPECT_EQ(form->ProgressBar1->Position(), 0);
  EXPECT_EQ(bar->valueInterface()->currentValue().toInt(), 0);

  QAccessibleInterface* cancel = Face(form->Button1);
  EXPECT_EQ(cancel->role(), QAccessible::PushButton);
  EXPECT_EQ(cancel->text(QAccessible::Name), Spoken(ProgressForm1Text::CancelHint));
  EXPECT_EQ(cancel->text(QAccessible::Description), "");
  cancel->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_TRUE(apptest::WaitForBatch(w->BatchDriver()));
  EXPECT_EQ(w->BatchDriver().View().Form(), nullptr);
  EXPECT_FALSE(fs::exists(enc.Path("out/a.mp4")));
}

// A batch of one file is heard to move while the encoder works.
TEST_F(AccessibilityTest, ABatchOfOneFileShowsItsShareDoneAsItGoes) {
  ScopedEnv slow("FAKE_FFMPEG_WRITE_MS", "1500");
  w->TakeDroppedPaths({enc.MakeFile("a.avi")});
  w->Button10->PerformClick();
  std::set<int> seen;
  ASSERT_TRUE(testsupport::WaitFor(
      [&] {
        Turn();
        if (TProgressForm1* form = w->BatchDriver().View().Form())
          seen.insert(form->ProgressBar1->ReadPercent());
        return !w->BatchDriver().IsRunning();
      },
      30000));
  const bool between =
      std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; });
  EXPECT_TRUE(between) << "read: " << ::testing::PrintToString(seen);
}

// The share a screen reader hears: files before, then this file's passes
// by the encoder's time against the source's length.
TEST(BatchPercentTest, FilesPassesAndTheEncodersTime) {
  struct Case {
    int FileIndex, Pass, Passes, Files;
    std::optional<double> Duration, Encoded;
    int Percent;
  };
  const Case cases[] = {
      {0, 1, 1, 1, std::nullopt, std::nullopt, 0},  // nothing known yet
      {0, 1, 1, 1, 20.0, 5.0, 25},                  // one file: its own share
      {0, 1, 1, 1, 20.0, 25.0, 100},                // past the end: held
      {1, 1, 1, 4, 10.0, 5.0, 37},                  // (1 + 0.5) of 4
      {0, 2, 2, 1, 10.0, 5.0, 75},                  // second of two passes, half
      {2, 1, 1, 2, 10.0, 5.0, 100},                 // a place past the batch
      {0, 1, 1, 0, 10.0, 5.0, 0},                   // no files
      {0, 1, 1, 1, 0.0, 5.0, 0},                    // a length of nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.FileIndex) + "/" + std::to_string(c.Files) + " pass " +
                 std::to_string(c.Pass));
    PlannedPass pass;
    pass.FileIndex = c.FileIndex;
    pass.Pass = c.Pass;
    pass.Passes = c.Passes;
    RunProgress p;
    p.DurationSeconds = c.Duration;
    p.EncodedSeconds = c.Encoded;
    EXPECT_EQ(BatchPercent(pass, c.Files, p), c.Percent);
  }
}

}  // namespace
}  // namespace tarnick
