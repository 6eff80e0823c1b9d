/*
 * A flat button whose fill and outline fade between resting and hover colours on a timer, and
 * which can also be pressed from the keyboard. Entering the button is handled as a first move; the
 * move starts the timer with a positive step. Each tick calls Animate, which moves every colour
 * channel one step through ERGB. Leaving either reverses the step or resets the colours at once
 * through PutOut. Paint draws the current colours on a bitmap and copies it to the control.
 */
#include "controls/Pcvfadebutton.h"

#include <QCursor>
#include <algorithm>
#include <cstdint>

#include "toolkit/Accessible.h"
#include "toolkit/Canvas.h"

namespace tarnick {

TPCVFadeButton::TPCVFadeButton(QWidget* owner) : TGraphicControl(owner) {
  setMouseTracking(true);
  // Reached by Tab, so every button can be pressed without a pointer; a
  // click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  // The font is copied, recoloured and set back, so the caption starts white.
  TFont font = Font();
  font.SetColor(clWhite);
  SetFont(font);
  // Keeps the position and gives the default size of 150 by 30.
  SetBounds(Left(), Top(), 150, 30);
  // The shown colours start at rest, so the first paint shows no fade.
  FCurrentColor = FColor;
  FCurrentBorderColor = FBorderColor;
  FTimer.SetInterval(FSpeed);
  FTimer.OnTimer = [this] { Animate(); };
}

TPCVFadeButton::~TPCVFadeButton() {
  // The tick captures this, so the timer is stopped before the button goes.
  FTimer.Stop();
}

void TPCVFadeButton::PaintNow() {
  Repaint();
}

void TPCVFadeButton::SetCaption(const std::string& caption) {
  // An unchanged caption neither repaints nor tells accessibility clients of a new name.
  if (caption == FCaption) return;
  FCaption = caption;
  PaintNow();
  NotifyAccessibleName(this);
}

void TPCVFadeButton::SetColor(TColor color) {
  FColor = color;
  // The shown colour jumps to the new one; a running fade goes on from there.
  FCurrentColor = color;
  PaintNow();
}

void TPCVFadeButton::SetBorderColor(TColor color) {
  if (color == FBorderColor) return;
  FBorderColor = color;
  FCurrentBorderColor = color;
  PaintNow();
}

void TPCVFadeButton::SetBorderHeight(int height) {
  FBorderHeight = height;
  PaintNow();
}

void TPCVFadeButton::SetShowBorder(bool show) {
  if (show == FShowBorder) return;
  FShowBorder = show;
  PaintNow();
}

void TPCVFadeButton::SetSpeed(int ms) {
  FSpeed = ms;
  FTimer.SetInterval(ms);
}

TColor TPCVFadeButton::ERGB(int r, int g, int b, bool mayStop, TColor base, TColor dest) {
  // Each channel is clamped between base and dest, e.g. with base 0, dest 255 and a step of 2, a
  // channel at 254 gives 256 and is held at 255.
  auto channel = [](int v, int lo, int hi) { return std::min(std::max(v, lo), hi); };
  r = channel(r, GetRValue(base), GetRValue(dest));
  g = channel(g, GetGValue(base), GetGValue(dest));
  b = channel(b, GetBValue(base), GetBValue(dest));
  TColor result = RGB(r, g, b);
  if (mayStop) {
    auto s = [](TColor c) { return static_cast<std::int32_t>(c); };
    // The whole colour is compared as one integer against both ends, so the timer stops once the
    // fill reaches its hover or its resting colour.
    if (s(result) <= s(base) || s(result) >= s(dest)) FTimer.Stop();
  }
  return result;
}

void TPCVFadeButton::Animate() {
  TColor c = FCurrentColor;
  // Every channel moves by FDelta, up towards the hover colour or down towards rest. Only the fill
  // may stop the timer; the border is simply held at its end.
  FCurrentColor = ERGB(GetRValue(c) + FDelta, GetGValue(c) + FDelta, GetBValue(c) + FDelta, true,
                       FColor, FDestColor);
  TColor bc = FCurrentBorderColor;
  FCurrentBorderColor = ERGB(GetRValue(bc) + FDelta, GetGValue(bc) + FDelta, GetBValue(bc) + FDelta,
                             false, FBorderColor, FBorderDestColor);
  PaintNow();
}

void TPCVFadeButton::MouseMove(TShiftState shift, int x, int y) {
  TGraphicControl::MouseMove(shift, x, y);
  // The caption colour is saved only while it differs from the over colour, so later moves never
  // save the over colour itself.
  if (Font().Color() != FCaptionOverColor) {
    FSavedCaptionColor = Font().Color();
    FCaptionSaved = true;
    Font().SetColor(FCaptionOverColor);
  }
  // A running fade is left alone, so further moves do not restart it.
  if (!FTimer.Enabled() && FFadeOnOver) {
    FDelta = FStep;
    FTimer.Start();
  }
  if (!FFadeOnOver) {
    // Without a fade, the hover colours are shown at once.
    FCurrentBorderColor = FBorderDestColor;
    FCurrentColor = FDestColor;
    PaintNow();
  }
}

void TPCVFadeButton::CMMouseEnter() {
  // Arriving is the first move over the button. Qt reports arrivals on a
  // disabled button too, but a disabled button gets no moves.
  if (!isEnabled()) return;
  // The cursor is mapped to the button's own coordinates and passed on with an empty shift state.
  QPoint p = mapFromGlobal(QCursor::pos());
  MouseMove(0, p.x(), p.y());
}

void TPCVFadeButton::CMEnabledChanged() {
  // A button put out of use (itself or its window) goes out at once: it
  // gets no leave while disabled, so it would stay lit.
  if (!isEnabled()) PutOut();
  TGraphicControl::CMEnabledChanged();
}

void TPCVFadeButton::PutOut() {
  // The timer is stopped first, so no tick moves the colours after they are reset.
  FTimer.Stop();
  FCurrentBorderColor = FBorderColor;
  FCurrentColor = FColor;
  if (FCaptionSaved) Font().SetColor(FSavedCaptionColor);
  PaintNow();
}

void TPCVFadeButton::MouseLeave() {
  if (FFadeOnLeave) {
    // A negative step fades back towards rest, while the caption colour comes back at once.
    FDelta = -FStep;
    FTimer.Start();
    if (FCaptionSaved) Font().SetColor(FSavedCaptionColor);
  } else {
    PutOut();
  }
  if (onMouseLeave) onMouseLeave(this);
}

void TPCVFadeButton::KeyDown(int& key, TShiftState shift) {
  TGraphicControl::KeyDown(key, shift);
  if (key == VK_RETURN && shift == 0) {
    // Only an unmodified Return counts. Zeroing the key, which the caller holds by reference,
    // marks it as used.
    key = 0;
    PerformClick();
  }
}

void TPCVFadeButton::KeyUp(int& key, TShiftState shift) {
  TGraphicControl::KeyUp(key, shift);
  if (key == VK_SPACE && shift == 0) {
    key = 0;
    PerformClick();
  }
}

void TPCVFadeButton::Paint() {
  const int w = Width(), h = Height();
  // A control with no area has nothing to draw, so no zero-size bitmap is made.
  if (w <= 0 || h <= 0) return;
  TBitmap bmp(w, h, GetCanvas().Ratio());
  Canvas& c = bmp.GetCanvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = FCurrentColor;
  c.Pen.Style = FShowBorder ? psSolid : psClear;
  c.Pen.Color = FCurrentBorderColor;
  c.Pen.Width = FBorderHeight;
  c.Rectangle(0, 0, w, h);
  c.Font = Font();
  // The keyboard's button shows its caption lit and a dotted frame.
  const bool focused = hasFocus();
  if (focused) c.Font.SetColor(FCaptionOverColor);
  TSize extent = c.TextExtent(FCaption);
  // Centred: e.g. a width of 150 and a text width of 40 start the text at 75 - 20 = 55.
  c.TextOut(w / 2 - extent.cx / 2, h / 2 - extent.cy / 2, FCaption);
  // The frame sits one pixel inside the border. A border of 1 gives an inset of 2, so the frame is
  // drawn only when both sides exceed 6.
  const int inset = FShowBorder ? FBorderHeight + 1 : 1;
  if (focused && w > 2 * inset + 2 && h > 2 * inset + 2) {
    c.DrawFocusRect(Rect(inset, inset, w - inset, h - inset));
  }
  GetCanvas().BitBlt(0, 0, w, h, bmp.Image(), 0, 0, SRCCOPY);
}

}  // namespace tarnick
