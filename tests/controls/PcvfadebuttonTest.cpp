/*
 * Drives TPCVFadeButton through hover, leave, timer ticks, keys and painting, and checks the
 * colours it passes through and the pixels it draws. Tests that hold a ManualTimers clock move
 * time only through ManualTimers::Advance, so at the title strip's speed each Advance(12) fires
 * one fade tick and every colour can be traced step by step. TitleStrip sets the look most tests
 * start from: a fill of 0x9D9D9D fading to silver, a border going from grey to black, and a yellow
 * caption while hovered. Tests that need real input events put the button on a QWidget form; the
 * others call MouseMove and MouseLeave directly.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "controls/Pcvfadebutton.h"
#include "toolkit/Timer.h"

namespace tarnick {
namespace {

// The title strip's buttons.
void TitleStrip(TPCVFadeButton& b) {
  b.SetColor(0x9D9D9D);
  b.SetDestColor(clSilver);
  b.SetBorderColor(clGray);
  b.SetBorderDestColor(clBlack);
  b.SetCaptionOverColor(clYellow);
  // Step 2 at speed 12 moves each channel by 2 every 12 ms, so the fill's 0x9D to silver's 0xC0,
  // 35 apart, takes 18 ticks, with the last one clamped.
  b.SetStep(2);
  b.SetSpeed(12);
}

// A bare button is 150x30, green with a silver border and a white caption, its fade timer set to
// 10 ms and idle until the pointer arrives.
TEST(PcvfadebuttonTest, NewButtonDefaults) {
  TPCVFadeButton b;
  EXPECT_EQ(b.Width(), 150);
  EXPECT_EQ(b.Height(), 30);
  EXPECT_EQ(b.CurrentColor(), clGreen);
  EXPECT_EQ(b.CurrentBorderColor(), clSilver);
  EXPECT_EQ(b.Font().Color(), clWhite);
  EXPECT_EQ(b.FadeTimer().Interval(), 10);
  EXPECT_FALSE(b.Fading());
}

TEST(PcvfadebuttonTest, TitleStripFadesInEighteenTicksAndBack) {
  ManualTimers clock;
  TPCVFadeButton b;
  TitleStrip(b);
  b.MouseMove(0, 5, 5);
  EXPECT_EQ(b.Font().Color(), clYellow);
  EXPECT_TRUE(b.Fading());
  // Each tick adds 2 to every channel, so tick 17 gives 0x9D + 34 = 0xBF. The border is already
  // black on the first tick, because its destination lies below its starting grey.
  for (int tick = 1; tick <= 17; ++tick) {
    ManualTimers::Advance(12);
    EXPECT_EQ(b.CurrentColor(), 0x9D9D9Du + 0x020202u * tick) << "tick " << tick;
    EXPECT_EQ(b.CurrentBorderColor(), clBlack) << "tick " << tick;
    EXPECT_TRUE(b.Fading());
  }
  // Another 2 would give 0xC1, past silver's 0xC0, so this tick clamps to silver and ends the
  // fade.
  ManualTimers::Advance(12);  // the 18th tick, 216 ms after the hover
  EXPECT_EQ(b.CurrentColor(), clSilver);
  EXPECT_FALSE(b.Fading());
  EXPECT_EQ(ManualTimers::Now(), 216);

  b.MouseLeave();
  EXPECT_EQ(b.Font().Color(), clWhite);
  // A leave makes the step negative and restores the caption at once, without waiting for a tick.
  EXPECT_EQ(b.Delta(), -2);
  int ticks = 0;
  // The cap of 100 stops a fade that never ends from hanging the test. Going from 0xC0 back down
  // to 0x9D takes the same 18 ticks, the last one clamped at 0x9D.
  while (b.Fading() && ticks < 100) {
    ManualTimers::Advance(12);
    ++ticks;
    EXPECT_EQ(b.CurrentBorderColor(), clBlack);
  }
  EXPECT_EQ(ticks, 18);
  EXPECT_EQ(b.CurrentColor(), 0x9D9D9Du);
  // The border stays black through later hovers too.
  b.MouseMove(0, 5, 5);
  ManualTimers::Advance(12);
  EXPECT_EQ(b.CurrentBorderColor(), clBlack);
}

TEST(PcvfadebuttonTest, BorderStopsWhereTheFillEnds) {
  ManualTimers clock;
  TPCVFadeButton b;
  TitleStrip(b);
  b.SetBorderColor(clSilver);
  b.SetBorderDestColor(clWhite);
  b.MouseMove(0, 1, 1);
  ManualTimers::Advance(12 * 30);
  EXPECT_FALSE(b.Fading());
  EXPECT_EQ(b.CurrentColor(), clSilver);
  // The border moves 2 per tick only while the fill is fading: 0xC0 + 2 × 18 = 0xE4, which falls
  // short of white.
  EXPECT_EQ(b.CurrentBorderColor(), 0xE4E4E4u);
}

// The fill already starts at its destination, so the first tick finds nothing to do and stops. The
// border still jumps to black and the caption still turns yellow.
TEST(PcvfadebuttonTest, EqualColoursStopAfterOneTick) {
  ManualTimers clock;
  TPCVFadeButton b;  // the cancel button
  TitleStrip(b);
  b.SetColor(clSilver);
  b.MouseMove(0, 1, 1);
  ManualTimers::Advance(12);
  EXPECT_FALSE(b.Fading());
  EXPECT_EQ(b.CurrentColor(), clSilver);
  EXPECT_EQ(b.CurrentBorderColor(), clBlack);
  EXPECT_EQ(b.Font().Color(), clYellow);
}

TEST(PcvfadebuttonTest, JumpVariants) {
  struct Case {
    bool fadeOver, fadeLeave;
  };
  // These are the three combinations that include at least one jump. A hover without fading sets
  // the final colours and paints at once, and a leave without fading returns to the base colours,
  // grey border included.
  for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    ManualTimers clock;
    TPCVFadeButton b;
    TitleStrip(b);
    b.SetFadeOnOver(c.fadeOver);
    b.SetFadeOnLeave(c.fadeLeave);
    SCOPED_TRACE(testing::Message() << c.fadeOver << c.fadeLeave);
    int paints = b.PaintCount();
    b.MouseMove(0, 1, 1);
    if (!c.fadeOver) {
      EXPECT_FALSE(b.Fading());
      EXPECT_EQ(b.CurrentColor(), clSilver);
      EXPECT_EQ(b.CurrentBorderColor(), clBlack);
      EXPECT_GT(b.PaintCount(), paints);  // painted at once
      paints = b.PaintCount();
      b.MouseMove(0, 2, 2);
      EXPECT_GT(b.PaintCount(), paints);  // every move paints
    } else {
      ManualTimers::Advance(12 * 3);  // part of the way in
      EXPECT_TRUE(b.Fading());
    }
    b.MouseLeave();
    EXPECT_EQ(b.Font().Color(), clWhite);
    if (c.fadeLeave) {
      EXPECT_TRUE(b.Fading());
      ManualTimers::Advance(12 * 30);
    }
    EXPECT_FALSE(b.Fading());
    EXPECT_EQ(b.CurrentColor(), 0x9D9D9Du);
    // After a faded leave the border stays black; only a jump restores grey.
    EXPECT_EQ(b.CurrentBorderColor(), c.fadeLeave ? clBlack : clGray);
  }
}

TEST(PcvfadebuttonTest, LeaveDuringFadeInReversesButMoveDuringFadeOutDoesNot) {
  ManualTimers clock;
  TPCVFadeButton b;
  TitleStrip(b);
  b.MouseMove(0, 1, 1);
  ManualTimers::Advance(12 * 4);
  b.MouseLeave();
  ManualTimers::Advance(12);
  // Four ticks up reach base + 8. The leave reverses the step, and the next tick takes one step
  // back, to base + 6.
  EXPECT_EQ(b.CurrentColor(), 0x9D9D9Du + 0x020202u * 3);
  b.MouseMove(0, 1, 1);  // the timer runs: the delta stays negative
  EXPECT_EQ(b.Delta(), -2);
  // Three ticks bring base + 6 down to base; ten leave room to spare.
  ManualTimers::Advance(12 * 10);
  EXPECT_FALSE(b.Fading());
  EXPECT_EQ(b.CurrentColor(), 0x9D9D9Du);
  b.MouseMove(0, 1, 1);
  // A hover turns the step positive again only once the fade has stopped.
  EXPECT_EQ(b.Delta(), 2);
}

TEST(PcvfadebuttonTest, CaptionColourRules) {
  TPCVFadeButton same;
  // When the hover colour equals the font colour, a leave leaves the font as it finds it, here
  // red.
  same.SetCaptionOverColor(clWhite);  // equal to the font colour
  same.MouseMove(0, 1, 1);
  same.Font().SetColor(clRed);  // a later change is not undone by a leave
  same.MouseLeave();
  EXPECT_EQ(same.Font().Color(), clRed);

  ManualTimers clock;
  TPCVFadeButton early;
  early.SetFadeOnLeave(false);
  early.SetColor(clNavy);
  early.MouseLeave();  // before any hover
  EXPECT_EQ(early.Font().Color(), clWhite);
  // With fading on leave turned off, the leave jumps straight to base, which here is navy.
  EXPECT_EQ(early.CurrentColor(), clNavy);
  TPCVFadeButton fading;
  fading.MouseLeave();
  // A default button fades on leave. At its own 10 ms interval, one tick finds the fill already at
  // base green and stops.
  ManualTimers::Advance(10);
  EXPECT_FALSE(fading.Fading());
  EXPECT_EQ(fading.CurrentColor(), clGreen);
  EXPECT_EQ(fading.Font().Color(), clWhite);
}

TEST(PcvfadebuttonTest, MouseLeaveEventAndErgbRules) {
  TPCVFadeButton b;
  int leaves = 0;
  b.onMouseLeave = [&](TControl* s) {
    EXPECT_EQ(s, &b);
    ++leaves;
  };
  // onMouseLeave fires with the button as sender whether the leave fades or jumps.
  b.MouseLeave();
  b.SetFadeOnLeave(false);
  b.MouseLeave();
  EXPECT_EQ(leaves, 2);
  // Dest below Base: the result is Dest's channel whatever the input.
  EXPECT_EQ(b.ERGB(300, -5, 0x90, false, 0x808080, 0x0000FF), 0x0000FFu);
  // In-range channels pass through, with red packed in the low byte: 0x10, 0x20, 0x30 gives
  // 0x302010. In the line above, red 300 came out as Dest's 0xFF.
  EXPECT_EQ(b.ERGB(0x10, 0x20, 0x30, false, 0x050505, 0x404040), 0x302010u);
}

TEST(PcvfadebuttonTest, PaintsFillBorderAndCentredCaption) {
  TPCVFadeButton b;
  TitleStrip(b);
  b.SetCaption("info.");
  b.SetBorderHeight(1);
  QImage img = b.Snapshot();
  // With a 1-pixel border the outermost ring is grey, including the corners 0,0 and 149,29, and
  // the fill starts one pixel in.
  EXPECT_EQ(FromQColor(img.pixelColor(0, 0)), clGray);
  EXPECT_EQ(FromQColor(img.pixelColor(149, 29)), clGray);
  EXPECT_EQ(FromQColor(img.pixelColor(1, 1)), 0x9D9D9Du);
  // Caption pixels in the font colour lie around the centre only.
  int minX = 1000, maxX = -1, count = 0;
  // Fill and border are greys, so every pure white pixel is caption ink. The middle of that ink
  // must lie within 3 of 75, half the width of 150.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (FromQColor(img.pixelColor(x, y)) == clWhite) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        ++count;
      }
  ASSERT_GT(count, 0);
  EXPECT_NEAR((minX + maxX) / 2.0, 75, 3);

  // A wider pen is centred on the edge; without a border the fill reaches it.
  b.SetBorderHeight(3);
  img = b.Snapshot();
  EXPECT_EQ(FromQColor(img.pixelColor(1, 15)), clGray);
  // With a 3-wide pen, pixel 1 is still border and pixel 3 is already fill.
  EXPECT_EQ(FromQColor(img.pixelColor(3, 15)), 0x9D9D9Du);
  b.SetShowBorder(false);
  img = b.Snapshot();
  EXPECT_EQ(FromQColor(img.pixelColor(0, 15)), 0x9D9D9Du);

  // Disabled looks the same.
  QImage enabled = b.Snapshot().copy();
  b.setEnabled(false);
  EXPECT_EQ(b.Snapshot(), enabled);
}

TEST(PcvfadebuttonTest, ClickOnAFormAndRealHover) {
  ManualTimers clock;
  QWidget form;
  form.resize(300, 100);
  TPCVFadeButton b(&form);
  TitleStrip(b);
  b.SetBounds(10, 10, 60, 20);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  int clicks = 0;
  b.OnClick = [&](TControl*) { ++clicks; };
  // The point 30,10 lies inside the 60x20 button; the press and release together give exactly one
  // OnClick.
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(30, 10));
  EXPECT_EQ(clicks, 1);
  // Moving over the form first puts the pointer outside the button, so the next move over it is an
  // arrival.
  QTest::mouseMove(&form, QPoint(200, 80));
  QTest::mouseMove(&b, QPoint(20, 10));
  QTest::mouseMove(&b, QPoint(21, 10));
  EXPECT_EQ(b.Font().Color(), clYellow);
  EXPECT_TRUE(b.Fading());
}

TEST(PcvfadebuttonTest, DisabledButtonIgnoresThePointerArriving) {
  ManualTimers clock;
  TPCVFadeButton b;
  TitleStrip(b);
  b.SetFadeOnOver(false);
  b.setEnabled(false);
  // The platform reports an arrival even over a disabled button.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  // With fading on hover off, any reaction would show at once. After 18 ticks nothing has changed
  // either.
  ManualTimers::Advance(12 * 18);
  EXPECT_EQ(b.Font().Color(), clWhite);
  EXPECT_EQ(b.CurrentColor(), TColor(0x9D9D9D));
  EXPECT_EQ(b.CurrentBorderColor(), clGray);
  EXPECT_FALSE(b.Fading());
}

// A batch disables the window under a lit button: it gets no leave while
// disabled, so it goes out at once, and lights no more until enabled.
TEST(PcvfadebuttonTest, DisabledWindowPutsTheLitButtonOutAtOnce) {
  for (bool fade : {false, true}) {
    SCOPED_TRACE(fade);
    ManualTimers clock;
    QWidget form;
    TPCVFadeButton b(&form);
    TitleStrip(b);
    b.SetFadeOnOver(fade);
    b.SetFadeOnLeave(fade);
    b.MouseMove(0, 5, 5);
    // Thirty ticks are more than the 18 a fade-in needs, so the button is fully lit in both modes.
    ManualTimers::Advance(12 * 30);
    ASSERT_EQ(b.Font().Color(), clYellow);
    ASSERT_EQ(b.CurrentColor(), clSilver);
    // Disabling the form disables the button with it. No tick is advanced before the checks, so
    // the reset must happen at once.
    form.setEnabled(false);
    EXPECT_FALSE(b.Fading());
    EXPECT_EQ(b.Font().Color(), clWhite);
    EXPECT_EQ(b.CurrentColor(), TColor(0x9D9D9D));
    EXPECT_EQ(b.CurrentBorderColor(), clGray);
    // An arrival while disabled must not light the button again.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    ManualTimers::Advance(12 * 30);
    EXPECT_EQ(b.CurrentColor(), TColor(0x9D9D9D));
  }
}

// Return presses a focused button, Space on its release; a disabled one
// takes neither.
TEST(PcvfadebuttonTest, ReturnAndSpacePressTheFocusedButton) {
  QWidget form;
  form.resize(200, 100);
  TPCVFadeButton b(&form);
  b.SetBounds(10, 10, 60, 20);
  int clicks = 0;
  b.OnClick = [&](TControl*) { ++clicks; };
  // TabFocus: the button takes focus from the keyboard, not from a click.
  EXPECT_EQ(b.focusPolicy(), Qt::TabFocus);
  QTest::keyClick(&b, Qt::Key_Return);
  EXPECT_EQ(clicks, 1);
  // Space does nothing on its press; the click comes with the release.
  QTest::keyPress(&b, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
  QTest::keyRelease(&b, Qt::Key_Space);
  EXPECT_EQ(clicks, 2);
  // Other keys and Ctrl+Return are ignored.
  QTest::keyClick(&b, Qt::Key_A);
  QTest::keyClick(&b, Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(clicks, 2);
  b.setEnabled(false);
  // PerformClick on a disabled button raises no OnClick.
  b.PerformClick();
  EXPECT_EQ(clicks, 2);
}

// Draws an idle button and a fully hovered one side by side into a PNG in the artifact folder for
// viewing, then checks pixels: 0,0 and 70,0 are the border corners, and 3,3 and 73,3 lie in the
// fills.
TEST(PcvfadebuttonTest, RendersToArtifact) {
  ManualTimers clock;
  TPCVFadeButton idle, hovered;
  for (auto* b : {&idle, &hovered}) {
    TitleStrip(*b);
    b->SetBounds(0, 0, 60, 22);
    b->Font().SetName("ＭＳ Ｐゴシック");
    b->Font().SetHeight(-12);
    b->SetCaption("info.");
  }
  hovered.MouseMove(0, 1, 1);
  // Eighteen ticks finish the fade-in, so the hovered button is at silver with a black border.
  ManualTimers::Advance(12 * 18);
  QImage out(130, 22, QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter p(&out);
  p.drawImage(0, 0, idle.Snapshot());
  p.drawImage(70, 0, hovered.Snapshot());
  p.end();
  QDir().mkpath(TARNICK_ARTIFACT_DIR);
  EXPECT_TRUE(out.save(QString(TARNICK_ARTIFACT_DIR) + "/Pcvfadebutton.png"));
  // Idle: grey outline, fill 157,157,157; hovered: black outline, silver
  // fill, the caption's ink yellow.
  EXPECT_EQ(out.pixel(0, 0), qRgb(128, 128, 128));
  EXPECT_EQ(out.pixel(3, 3), qRgb(157, 157, 157));
  EXPECT_EQ(out.pixel(70, 0), qRgb(0, 0, 0));
  EXPECT_EQ(out.pixel(73, 3), qRgb(192, 192, 192));
  int idleInk = 0, hoverInk = 0;
  // Counts caption ink in each half: white in the idle button and yellow in the hovered one at
  // offset 70. More than 10 pixels of each shows the caption was drawn.
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 60; ++x) {
      if (out.pixel(x, y) == qRgb(255, 255, 255)) ++idleInk;
      if (out.pixel(70 + x, y) == qRgb(255, 255, 0)) ++hoverInk;
    }
  EXPECT_GT(idleInk, 10);
  EXPECT_GT(hoverInk, 10);
}

}  // namespace
}  // namespace tarnick
