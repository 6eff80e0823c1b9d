#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/Mainwindow1.h"
#include "app/Progresswindow1.h"
#include "controls/Kitbrowseedit.h"
#include "controls/Kitspinedit.h"
#include "controls/Mccbox.h"
#include "support/NoFileOps.h"
#include "toolkit/CheckBox.h"

namespace tarnick {
namespace {

namespace fs = std::filesystem;

// A dark desktop theme as Qt hands it to the program: dark surfaces, light
// text. Set for the guard's life, the desktop's own palette back after.
class DarkDesktop {
 public:
  DarkDesktop() : FSaved(QApplication::palette()) {
    QPalette dark;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                     QPalette::AlternateBase, QPalette::ToolTipBase})
      dark.setColor(role, QColor(40, 40, 40));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::BrightText, QPalette::ToolTipText})
      dark.setColor(role, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(90, 90, 160));
    QApplication::setPalette(dark);
  }
  ~DarkDesktop() { QApplication::setPalette(FSaved); }
  DarkDesktop(const DarkDesktop&) = delete;
  DarkDesktop& operator=(const DarkDesktop&) = delete;

 private:
  QPalette FSaved;
};

QImage Shot(QWidget* w) {
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The colour most pixels of the area have, and how many are dark ink.
struct Area {
  QRgb common = 0;
  int ink = 0;
};

Area Look(const QImage& img, const QRect& r) {
  std::map<QRgb, int> counts;
  Area a;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb px = img.pixel(x, y) & 0xFFFFFF;
      ++counts[px];
      a.ink += qGray(px) < 110;
    }
  }
  int most = 0;
  for (auto [colour, n] : counts)
    if (n > most) most = n, a.common = colour;
  return a;
}

struct Window {
  QTemporaryDir dir;
  std::unique_ptr<TMainForm1> w;
  Window() {
    const std::string folder = dir.path().toStdString();
    fs::copy_file(TARNICK_SOURCE_DIR "/data/profile.txt", folder + "/profile.txt");
    TMainFormOptions o;
    o.ProgramFolder = folder;
    o.ProgramPath = folder + "/tarnick";
    o.Arguments = std::vector<std::string>{};
    o.Open = [](const std::string&, bool) {};
    w = std::make_unique<TMainForm1>(o);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(w.get(), &activate);
    w->C1_03->SetText("/home/user/videos");
    for (int i = 0; i < 30; ++i)
      w->ListBox1->addItem(QString("/home/user/videos/clip%1.avi").arg(i));
    w->Panel11->hide();  // the drop panel leaves with the first source
    w->show();
    QApplication::processEvents();
  }
};

// The standard controls keep the layout's light fields and dark text, and
// the check boxes their white box and black tick, whatever the desktop's
// palette; the window looks the same under both.
TEST(DesktopTheme, StandardControlsKeepTheWindowsColoursUnderADarkPalette) {
  QImage looks[2];
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    std::optional<DarkDesktop> desktop;
    if (dark) desktop.emplace();
    Window win;
    TMainForm1& w = *win.w;
    const QRgb white = 0xFFFFFF;

    // The spin edit: a white field with its digit in dark ink.
    const QImage spin = Shot(w.SpinEdit1);
    const Area field = Look(spin, QRect(3, 3, spin.width() / 2 - 3, spin.height() - 6));
    EXPECT_EQ(field.common, white);
    EXPECT_GT(field.ink, 5);

    // The check box: white inside, 21 black pixels of the tick.
    ASSERT_TRUE(w.CheckBox2->isChecked());
    const QImage box = Shot(w.CheckBox2);
    int black = 0, inside = 0;
    for (int y = 2; y < 10; ++y) {
      for (int x = 2; x < 10; ++x) {
        black += (box.pixel(x, y) & 0xFFFFFF) == 0;
        inside += (box.pixel(x, y) & 0xFFFFFF) == white;
      }
    }
    EXPECT_EQ(black, 21);
    EXPECT_EQ(inside, 64 - 21);

    // The source list: white rows with dark names, a light scroll bar.
    const QImage list = Shot(w.ListBox1->viewport());
    const Area rows = Look(list, list.rect());
    EXPECT_EQ(rows.common, white);
    EXPECT_GT(rows.ink, 100);
    QScrollBar* bar = w.ListBox1->verticalScrollBar();
    ASSERT_TRUE(bar->isVisibleTo(&w));
    EXPECT_GT(qGray(Look(Shot(bar), bar->rect()).common), 180);

    // The output folder's field.
    const QImage folder = Shot(w.C1_03);
    const Area path = Look(folder, QRect(3, 3, folder.width() - 30, folder.height() - 6));
    EXPECT_EQ(path.common, white);
    EXPECT_GT(path.ink, 30);

    looks[dark] = Shot(&w);

    // The preset list, open: its first column white with dark names.
    w.C2_00->showPopup();
    QWidget* open = w.C2_00->view()->viewport();
    const QImage presets = Shot(open);
    const Area names = Look(presets, QRect(0, 0, 190, presets.height()));
    w.C2_00->hidePopup();
    EXPECT_EQ(names.common, white);
    EXPECT_GT(names.ink, 100);
  }
  EXPECT_TRUE(looks[0] == looks[1]);
}

struct Paths : IProgressSource {
  std::string CurrentSource() const override { return {}; }
  std::string CurrentOutput() const override { return {}; }
};
struct Canceller : IBatchCanceller {
  bool CancelBatch() override { return true; }
};

// The progress window is painted in its own colours only.
TEST(DesktopTheme, ProgressWindowLooksTheSameUnderADarkPalette) {
  QImage looks[2];
  for (bool dark : {false, true}) {
    std::optional<DarkDesktop> desktop;
    if (dark) desktop.emplace();
    Paths paths;
    testsupport::NoFileOps files;
    Canceller canceller;
    TProgressForm1 form{paths, files, canceller};
    form.Label1->SetCaption("変換_テスト.avi -> 変換_テスト.mp4");
    looks[dark] = form.Screenshot();
    const Area names = Look(looks[dark], form.Label1->geometry());
    EXPECT_EQ(names.common, 0xEBEBEBu) << dark;
    EXPECT_GT(names.ink, 100) << dark;
  }
  EXPECT_TRUE(looks[0] == looks[1]);
}

}  // namespace
}  // namespace tarnick
