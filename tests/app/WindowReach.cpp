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
#include "toolkit/Dialogs.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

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

}  // namespace
}  // namespace tarnick
