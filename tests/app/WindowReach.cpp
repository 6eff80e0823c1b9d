#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/Mainwindow1.h"
#include "controls/Pcvfadebutton.h"
#include "support/FileBytes.h"
#include "toolkit/Dialogs.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

using testsupport::ReadAll;
using testsupport::WriteAll;

// The window on the offscreen platform's one screen (800 x 800).
class WindowReach : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::string ini = folder + "/Tarnick.ini";
  DialogRecorder dialogs;
  int chooserCalls = 0;

  void SetUp() override {
    WriteAll(folder + "/profile.txt", ReadAll(TARNICK_SOURCE_DIR "/data/profile.txt"));
  }

  std::unique_ptr<TMainForm1> Make(std::optional<bool> placeKnown = std::nullopt) {
    TMainFormOptions o;
    o.ProgramFolder = folder;
    o.ProgramPath = folder + "/tarnick";
    o.Arguments = std::vector<std::string>{};
    o.PlaceKnown = placeKnown;
    o.ChooseFiles = [this](QWidget*) {
      ++chooserCalls;
      return std::vector<std::string>{folder + "/profile.txt"};
    };
    return std::make_unique<TMainForm1>(o);
  }

  std::unique_ptr<TMainForm1> Started(std::optional<bool> placeKnown = std::nullopt) {
    auto w = Make(placeKnown);
    w->FormActivate();
    return w;
  }
};

TEST_F(WindowReach, AStoredPlaceOffEveryScreenComesIntoView) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(screen, QRect(0, 0, 800, 800));
  struct Case {
    const char* left;
    const char* top;
    QPoint shown;
  } cases[] = {
      {"3000", "20", {400, 20}},  // a monitor to the right, unplugged
      {"-1000", "-800", {0, 0}},  // one above and to the left
      {"20", "3000", {20, 230}},  // one below
  };
  for (const Case& c : cases) {
    WriteAll(ini, std::string("[SET]\nM_LEFT=") + c.left + "\nM_TOP=" + c.top + "\n");
    EXPECT_EQ(Started()->pos(), c.shown) << c.left << "," << c.top;
  }
}

// Under Wayland the window cannot tell its place: closing keeps the stored
// one instead of saving 0,0 over it.
TEST_F(WindowReach, WhereThePlaceIsUnknownClosingKeepsTheStoredOne) {
  for (const bool known : {false, true}) {
    WriteAll(ini, "[SET]\nM_LEFT=150\nM_TOP=60\n");
    auto w = Started(known);
    w->move(0, 0);  // what such a platform reports
    ASSERT_TRUE(w->FormClose());
    const std::string text = ReadAll(ini);
    const std::string place = known ? "M_LEFT=0\nM_TOP=0\n" : "M_LEFT=150\nM_TOP=60\n";
    EXPECT_NE(text.find(place), std::string::npos) << known << "\n" << text;
  }
}

// While the list is empty the drop panel over it has the keyboard and shows
// it; Return there opens the file chooser, and the keyboard goes on to the
// list it uncovers.
TEST_F(WindowReach, TheDropPanelTakesAndShowsTheKeyboardWhileTheListIsEmpty) {
  auto w = Started();
  w->show();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  EXPECT_EQ(QApplication::focusWidget(), w->Panel11);
  // A dotted frame inside the bevel: (3, 3) of the light grey turned dark.
  const QRgb grey = qRgb(235, 235, 235), dotted = qRgb(20, 20, 20);
  EXPECT_EQ(w->Panel11->Snapshot().pixel(3, 3), dotted);
  EXPECT_EQ(w->Panel11->Snapshot().pixel(4, 3), grey);
  // The list hidden behind it takes no Tab.
  QTest::keyClick(w->Panel11, Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), w->Button1);
  EXPECT_EQ(w->Panel11->Snapshot().pixel(3, 3), grey);
  QTest::keyClick(w->Button1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w->Panel11);
  // A panel that takes the keyboard by a click on its controls shows none.
  w->Panel3->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(w->Panel3->hasFocus());
  EXPECT_EQ(w->Panel3->Snapshot().pixel(4, 4), grey);
  w->Panel11->setFocus();

  QTest::keyClick(w->Panel11, Qt::Key_Return);
  EXPECT_EQ(chooserCalls, 1);
  ASSERT_EQ(w->Sources().size(), 1u);
  EXPECT_FALSE(w->Panel11->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), w->ListBox1);

  // Emptied again: the panel is back in the list's place in the Tab order.
  w->Button5Click();
  EXPECT_TRUE(w->Panel11->isVisible());
  w->Button1->setFocus();
  QTest::keyClick(w->Button1, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), w->Panel11);
}

}  // namespace
}  // namespace tarnick
