#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Mainwindow1.h"
#include "app/Progresswindow1.h"
#include "controls/Digitbar.h"
#include "controls/Dxfprogressbar.h"
#include "controls/Mccbox.h"
#include "controls/Pcvfadebutton.h"
#include "controls/Shadolbl.h"
#include "engine/BatchJob.h"
#include "support/FileBytes.h"
#include "support/NoFileOps.h"
#include "toolkit/CheckBox.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

using testsupport::ReadAll;

QScreen* ScreenOf(qreal ratio) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->devicePixelRatio() == ratio) return s;
  return nullptr;
}

// The control as its window paints it on a screen of `ratio`.
QImage Rendering(QWidget& control, qreal ratio) {
  QWidget* window = control.window();
  window->setScreen(ScreenOf(ratio));
  EXPECT_EQ(control.devicePixelRatioF(), ratio);
  return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int Luminance(QRgb p) {
  return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// Steps between neighbouring pixels, across (x) and down (y).
struct Step {
  int at;  // the second pixel's column (across) or row (down)
  int size;
};
std::vector<Step> Steps(const QImage& img) {
  std::vector<Step> steps;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int l = Luminance(img.pixel(x, y));
      if (x > 0) steps.push_back({x, std::abs(l - Luminance(img.pixel(x - 1, y)))});
      if (y > 0) steps.push_back({y, std::abs(l - Luminance(img.pixel(x, y - 1)))});
    }
  return steps;
}

// The steepness of the edges: the mean step, weighted by the steps. A
// picture scaled up smoothly spreads each edge over more, smaller steps.
double EdgeContrast(const QImage& img) {
  double sum = 0, squares = 0;
  for (const Step& s : Steps(img)) sum += s.size, squares += double(s.size) * s.size;
  return sum > 0 ? squares / sum : 0;
}

// Of the clear steps (a tenth of the range or more), the share on the
// device grid's least used phase (position modulo `period`, the device
// pixels of a whole number of logical ones). A picture made at 1 and scaled
// up has its steps on some phases only; one drawn at the device's
// resolution has them on all.
double LeastPhaseShare(const QImage& img, int period) {
  std::vector<int> phases(period, 0);
  int all = 0;
  for (const Step& s : Steps(img))
    if (s.size >= 24) ++phases[s.at % period], ++all;
  if (all == 0) return 0;
  return double(*std::min_element(phases.begin(), phases.end())) / all;
}

// The pixels that differ from the picture's commonest colour (the ground).
std::vector<bool> Ink(const QImage& img) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ++counts[img.pixel(x, y)];
  const QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                        return a.second < b.second;
                      })->first;
  std::vector<bool> ink;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ink.push_back(std::abs(Luminance(img.pixel(x, y)) - Luminance(ground)) > 40);
  return ink;
}

// The share of a's ink with b's ink at most a pixel away, and the reverse,
// whichever is less (same-sized pictures): the same shapes where they are.
double SameShape(const QImage& a, const QImage& b) {
  const std::vector<bool> x = Ink(a), y = Ink(b);
  const int w = a.width(), h = a.height();
  auto near = [&](const std::vector<bool>& from, const std::vector<bool>& to) {
    int ink = 0, met = 0;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        if (!from[j * w + i]) continue;
        ++ink;
        bool found = false;
        for (int dj = -1; dj <= 1 && !found; ++dj)
          for (int di = -1; di <= 1 && !found; ++di) {
            const int u = i + di, v = j + dj;
            found = u >= 0 && v >= 0 && u < w && v < h && to[v * w + u];
          }
        met += found;
      }
    return ink ? double(met) / ink : 1.0;
  };
  return std::min(near(x, y), near(y, x));
}

struct NoSource : IProgressSource {
  std::string CurrentSource() const override { return {}; }
  std::string CurrentOutput() const override { return {}; }
};
struct NoCancel : IBatchCanceller {
  bool CancelBatch() override { return false; }
};

// The main window and a progress window, moved between screens of 1, 2
// and 1.5 device pixels per pixel.
class ThreeScreens : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<TMainForm1> main;
  NoSource source;
  testsupport::NoFileOps files;
  NoCancel cancel;
  std::unique_ptr<TProgressForm1> progress;

  void SetUp() override {
    ASSERT_NE(ScreenOf(2), nullptr) << "the screens file was not read";
    ASSERT_NE(ScreenOf(1.5), nullptr);
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/profile.txt", std::ios::binary)
        << ReadAll(TARNICK_SOURCE_DIR "/data/profile.txt");
    TMainFormOptions o;
    o.ProgramFolder = folder;
    o.ProgramPath = folder + "/tarnick";
    o.Arguments = std::vector<std::string>{};
    main = std::make_unique<TMainForm1>(o);
    main->FormActivate();
    main->show();
    progress = std::make_unique<TProgressForm1>(source, files, cancel);
    progress->ProgressBar1->SetMax(4);
    progress->ProgressBar1->SetPosition(2);
    progress->show();
  }
};

// Text and lines drawn at the screen's pixel ratio: steeper edges than the
// picture at 1 scaled up smoothly, steps on every phase of the device grid
// (which a picture scaled up has not), and the same shapes where they are.
TEST_F(ThreeScreens, ControlsPaintAtTheDevicePixelRatio) {
  struct Case {
    const char* name;
    QWidget* control;
  } cases[] = {
      {"drop panel", main->Panel11},
      {"start button", main->Button10},
      {"digit bar", main->DigitBar2},
      {"shadow label", main->ShadowLabels.front()},
      {"check box", main->CheckBox1},
      {"preset list", main->C2_00},
      {"progress bar", progress->ProgressBar1},
  };
  QDir().mkpath(TARNICK_ARTIFACT_DIR);
  for (const Case& c : cases) {
    const QImage one = Rendering(*c.control, 1);
    for (const qreal ratio : {2.0, 1.5}) {
      const QImage sharp = Rendering(*c.control, ratio);
      const QSize size = (QSizeF(one.size()) * ratio).toSize();
      ASSERT_EQ(sharp.size(), size) << c.name << " at " << ratio;
      const QImage smooth = one.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      const QImage blocky = one.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      const double contrast = EdgeContrast(sharp), smeared = EdgeContrast(smooth);
      EXPECT_GT(contrast, 1.5 * smeared) << c.name << " at " << ratio;
      // A picture scaled up has no step at all on some phase.
      EXPECT_GT(LeastPhaseShare(sharp, ratio == 2 ? 2 : 3), 0.03) << c.name << " at " << ratio;
      EXPECT_GT(SameShape(sharp, blocky), 0.9) << c.name << " at " << ratio;
      sharp.save(QString(TARNICK_ARTIFACT_DIR) + "/sharp-" + c.name + "-" + QString::number(ratio) +
                 ".png");
    }
  }
}

// The progress window opens over the main window, on that window's screen.
TEST_F(ThreeScreens, ProgressWindowOpensOnTheMainWindowsScreen) {
  progress->hide();
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->geometry();
    main->move(area.x() + 100, area.y() + 20);
    progress->SetOwner(main.get());
    progress->ShowCentred();
    EXPECT_EQ(progress->pos(),
              QPoint(area.x() + (area.width() - 401) / 2, area.y() + (area.height() - 72) / 2))
        << screen->name().toStdString();
    progress->hide();
  }
}

}  // namespace
}  // namespace tarnick
