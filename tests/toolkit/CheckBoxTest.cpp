#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <vector>

#include "toolkit/CheckBox.h"
#include "toolkit/WinPanel.h"

namespace tarnick {
namespace {

constexpr TColor Panel = RGB(235, 235, 235);
constexpr TColor Text = RGB(70, 70, 70);

// A check box on a plain panel of the window's grey, as the main window
// has them.
struct Fixture {
  TWinPanel panel{nullptr};
  TCheckBox* box;
  explicit Fixture(int height, const char* caption = "Two passes") {
    panel.BevelOuter = TWinPanel::bvNone;
    panel.SetColor(Panel);
    panel.resize(300, 40);
    box = new TCheckBox(QString::fromUtf8(caption), &panel);
    box->Font().SetColor(Text);
    box->setGeometry(10, 10, 200, height);
  }
  QImage Shot() const { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

TColor At(const QImage& img, int x, int y) {
  return FromQColor(img.pixelColor(x, y));
}

// The box is 13 pixels square, or as high as a lower control, centred
// vertically; its two sunken frames are whole inside the control.
TEST(CheckBoxTest, BoxHasAllFourEdgesOfBothFramesWithinTheControl) {
  for (int height : {12, 13, 17}) {
    Fixture f(height);
    const QImage img = f.Shot();
    const int side = std::min(13, height), top = (height - side) / 2, last = side - 1;
    SCOPED_TRACE(height);
    for (int i = 0; i < last; ++i) {
      EXPECT_EQ(At(img, i, top), clGray) << "outer top " << i;
      EXPECT_EQ(At(img, 0, top + i), clGray) << "outer left " << i;
    }
    for (int i = 0; i <= last; ++i) {
      EXPECT_EQ(At(img, i, top + last), clWhite) << "outer bottom " << i;
      EXPECT_EQ(At(img, last, top + i), clWhite) << "outer right " << i;
    }
    for (int i = 1; i < last - 1; ++i) {
      EXPECT_EQ(At(img, i, top + 1), clBlack) << "inner top " << i;
      EXPECT_EQ(At(img, 1, top + i), clBlack) << "inner left " << i;
    }
    for (int i = 1; i < last; ++i) {
      EXPECT_EQ(At(img, i, top + last - 1), clSilver) << "inner bottom " << i;
      EXPECT_EQ(At(img, last - 1, top + i), clSilver) << "inner right " << i;
    }
    for (int y = top + 2; y < top + last - 1; ++y)
      for (int x = 2; x < last - 1; ++x) EXPECT_EQ(At(img, x, y), clWhite) << x << "," << y;
    // Around the box the panel's colour.
    for (int y = 0; y < top; ++y) EXPECT_EQ(At(img, 5, y), Panel);
    for (int y = top + side; y < height; ++y) EXPECT_EQ(At(img, 5, y), Panel);
    EXPECT_EQ(At(img, side, height / 2), Panel);
  }
}

// The classic tick: seven columns of three pixels, rows starting at
// 2 3 4 3 2 1 0, inside the box's white (or grey) square.
TEST(CheckBoxTest, TickAndInsideFollowTheStateAndTheEnabledLook) {
  struct Case {
    bool checked, enabled, down;
    TColor inside, tick;
  };
  const Case cases[] = {
      {false, true, false, clWhite, 0},      {true, true, false, clWhite, clBlack},
      {false, false, false, clSilver, 0},    {true, false, false, clSilver, clGray},
      {true, true, true, clSilver, clBlack},  // held down
  };
  const int starts[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int height : {12, 13}) {
    for (const Case& c : cases) {
      Fixture f(height);
      f.box->setChecked(c.checked);
      f.box->setEnabled(c.enabled);
      f.box->setDown(c.down);
      const QImage img = f.Shot();
      const int side = std::min(13, height), top = (height - side) / 2;
      SCOPED_TRACE(testing::Message() << height << " " << c.checked << c.enabled << c.down);
      // The square inside both frames.
      const int x0 = 2, y0 = top + 2, x1 = side - 2, y1 = top + side - 2;
      std::vector<QPoint> tick;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const TColor px = At(img, x, y);
          if (px == c.inside) continue;
          ASSERT_TRUE(c.checked) << x << "," << y;
          EXPECT_EQ(px, c.tick) << x << "," << y;
          tick.push_back({x, y});
        }
      }
      if (!c.checked) continue;
      ASSERT_EQ(tick.size(), 21u);
      int left = x1, first = y1;
      for (QPoint p : tick) left = std::min(left, p.x()), first = std::min(first, p.y());
      for (int col = 0; col < 7; ++col)
        for (int row = 0; row < 7; ++row)
          EXPECT_EQ(At(img, left + col, first + row) == c.tick,
                    row >= starts[col] && row < starts[col] + 3)
              << col << "," << row;
    }
  }
}

int FirstInkColumn(const QImage& img, int from) {
  for (int x = from; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (At(img, x, y) == Text) return x;
  return -1;
}

// The caption follows the box; leading blanks move it on, unless TextLeft
// sets where it starts. Disabled, it is embossed and loses its colour.
TEST(CheckBoxTest, CaptionStandsAfterTheBoxOrAtTextLeft) {
  Fixture plain(12, "Two passes");
  const int start = FirstInkColumn(plain.Shot(), 13);
  EXPECT_GT(start, 13);
  EXPECT_LE(start, 13 + 6);

  Fixture blanks(12, "      Two passes");
  const int blanksWidth = MeasureText(blanks.box->Font(), "      ").cx;
  EXPECT_EQ(FirstInkColumn(blanks.Shot(), 13), start + blanksWidth);
  EXPECT_EQ(blanks.box->VisibleTextLeft() - plain.box->VisibleTextLeft(), blanksWidth);

  blanks.box->TextLeft = 60;
  const QImage moved = blanks.Shot();
  EXPECT_EQ(FirstInkColumn(moved, 13), start - plain.box->VisibleTextLeft() + 60);
  EXPECT_EQ(blanks.box->VisibleTextLeft(), 60);

  blanks.box->setEnabled(false);
  const QImage off = blanks.Shot();
  EXPECT_EQ(FirstInkColumn(off, 13), -1);
  int shadow = 0, light = 0;
  for (int y = 0; y < off.height(); ++y) {
    for (int x = 60; x < off.width(); ++x) {
      shadow += At(off, x, y) == ColorToRGB(clBtnShadow);
      light += At(off, x, y) == ColorToRGB(clBtnHighlight);
    }
  }
  EXPECT_GT(shadow, 20);
  EXPECT_GT(light, 10);
}

// With the focus, a dotted rectangle (every other pixel inverted) stands
// around the caption; the box and the text are untouched.
TEST(CheckBoxTest, FocusShowsADottedRectangleAroundTheCaption) {
  Fixture f(12);
  f.panel.show();
  QApplication::setActiveWindow(&f.panel);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f.panel));
  f.box->clearFocus();  // the window's activation gave it the focus
  ASSERT_FALSE(f.box->hasFocus());
  const QImage before = f.Shot();
  f.box->setFocus();
  ASSERT_TRUE(f.box->hasFocus());
  const QImage after = f.Shot();
  const int start = FirstInkColumn(before, 13);
  int end = start;
  for (int x = start; x < before.width(); ++x)
    for (int y = 0; y < before.height(); ++y)
      if (At(before, x, y) == Text) end = x;
  std::vector<QPoint> changed;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) changed.push_back({x, y});
  ASSERT_FALSE(changed.empty());
  int left = before.width(), right = -1;
  for (QPoint p : changed) left = std::min(left, p.x()), right = std::max(right, p.x());
  for (QPoint p : changed) {
    // Only the rectangle's own lines change, each pixel to its inverse.
    EXPECT_TRUE(p.y() == 0 || p.y() == before.height() - 1 || p.x() == left || p.x() == right)
        << p.x() << "," << p.y();
    EXPECT_EQ(after.pixel(p) & 0xFFFFFF, ~before.pixel(p) & 0xFFFFFF);
  }
  EXPECT_GT(left, 12);  // right of the box
  EXPECT_LT(left, start);
  EXPECT_GT(right, end);
  EXPECT_LE(right, end + 3);
  // Dotted: along the top line every other pixel.
  for (int x = left; x + 1 <= right; ++x)
    EXPECT_NE(before.pixel(x, 0) != after.pixel(x, 0),
              before.pixel(x + 1, 0) != after.pixel(x + 1, 0))
        << x;
  f.box->clearFocus();
  EXPECT_EQ(f.Shot(), before);
}

// A press anywhere on the control toggles it: box, caption, the room before
// TextLeft and past the caption's end; each change is one OnClick.
TEST(CheckBoxTest, AClickAnywhereOnTheControlTogglesIt) {
  Fixture f(12, "        Thumbnail");
  f.box->TextLeft = 80;
  int clicks = 0;
  f.box->OnClick = [&](TCheckBox* sender) {
    EXPECT_EQ(sender, f.box);
    ++clicks;
  };
  f.panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.panel));
  const QPoint places[] = {{5, 6}, {40, 6}, {90, 6}, {198, 11}};
  bool expected = false;
  int n = 0;
  for (QPoint at : places) {
    QTest::mouseClick(f.box, Qt::LeftButton, {}, at);
    expected = !expected;
    EXPECT_EQ(f.box->isChecked(), expected) << at.x();
    EXPECT_EQ(clicks, ++n) << at.x();
  }
  f.box->setChecked(!expected);  // by the program
  EXPECT_EQ(clicks, n + 1);
}

}  // namespace
}  // namespace tarnick
