/*
 * Implements a vertical value control in which arrow clicks, held-button repeats, arrow keys and
 * clicks or drags on the bar all end in SetPosition. SetPosition clamps the value to [FMin, FMax],
 * repaints, announces the value to assistive technology and fires Change. Paint lays out the up
 * button, the bar and the down button, and stores the bar rectangle that DoPositionClick later
 * hit-tests, so position clicks rely on an earlier paint. With AutoSize on and loading finished,
 * AdjustBounds fits the control to the widest value text. The setters for layout properties call
 * AdjustBounds.
 */
#include "controls/Digitbar.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cstdint>

#include "toolkit/Accessible.h"
#include "toolkit/Resources.h"

namespace tarnick {

namespace {

// Each channel of the colour, resolved to RGB, is moved by delta and clamped to 0..255. For
// example, (200,100,10) shifted by 128 gives (255,228,138), and shifted by -128 gives (72,0,0).
TColor Shifted(TColor c, int delta) {
  const TColor v = ColorToRGB(c);
  auto ch = [&](int x) { return std::clamp(x + delta, 0, 255); };
  return RGB(ch(GetRValue(v)), ch(GetGValue(v)), ch(GetBValue(v)));
}

}  // namespace

TDigitBar::TDigitBar(QWidget* parent) : TCustomControl(parent) {
  SetColor(clWindow);
  SetTabStop(true);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  resize(24, 100);
  FUpImage = LoadBitmapResource("DigitBarUp");
  FDownImage = LoadBitmapResource("DigitBarDn");
}

TDigitBar::~TDigitBar() = default;

void TDigitBar::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  if (value) AdjustBounds();
}

void TDigitBar::SetBtnHeight(int value) {
  if (value == FBtnHeight) return;
  FBtnHeight = value;
  AdjustBounds();
}

// The new maximum is never below FMin. A position above it is pulled down through SetPosition, so
// the change is announced. For example, with range 0..100 and position 80, SetMax(50) moves the
// position to 50.
void TDigitBar::SetMax(int value) {
  if (value < FMin) value = FMin;
  if (value == FMax) return;
  FMax = value;
  if (FPosition > FMax) SetPosition(FMax);
  AdjustBounds();
}

void TDigitBar::SetMin(int value) {
  if (value > FMax) value = FMax;
  if (value == FMin) return;
  FMin = value;
  if (FPosition < FMin) SetPosition(FMin);
  AdjustBounds();
}

void TDigitBar::SetModes(TDigitBarModes value) {
  if (value == FModes) return;
  FModes = value;
  AdjustBounds();
}

// The value is clamped first. An unchanged result returns before any repaint, announcement or
// OnChange.
void TDigitBar::SetPosition(int value) {
  if (value > FMax)
    value = FMax;
  else if (value < FMin)
    value = FMin;
  if (value == FPosition) return;
  FPosition = value;
  Invalidate();
  NotifyAccessibleValue(this, value);
  Change();
}

void TDigitBar::SetBarColor(TColor value) {
  if (value == FBarColor) return;
  FBarColor = value;
  Invalidate();
}

void TDigitBar::SetBevelWidth(int value) {
  if (value <= 0) value = 1;
  if (value == FBevelWidth) return;
  FBevelWidth = value;
  AdjustBounds();
}

void TDigitBar::SetSpacing(int value) {
  if (value < 0) value = 0;
  if (value == FSpacing) return;
  FSpacing = value;
  AdjustBounds();
}

void TDigitBar::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

// The subtraction is done in 64 bits so it cannot overflow for extreme FMax or Increment. For
// example, with max 100, increment 5 and position 97, 95 < 97 holds, so the position stops at 100
// instead of passing it. Wrapping happens only from exactly FMax.
void TDigitBar::UpClick() {
  if (HasMode(FModes, dbmArrowWrap) && FPosition == FMax)
    SetPosition(FMin);
  else if (std::int64_t(FMax) - Increment < FPosition)
    SetPosition(FMax);
  else
    SetPosition(FPosition + Increment);
}

// This mirrors UpClick. For example, with min 0, increment 5 and position 3, 5 > 3 holds, so the
// position becomes 0.
void TDigitBar::DownClick() {
  if (HasMode(FModes, dbmArrowWrap) && FPosition == FMin)
    SetPosition(FMax);
  else if (std::int64_t(FMin) + Increment > FPosition)
    SetPosition(FMin);
  else
    SetPosition(FPosition - Increment);
}

// The position changes before OnClick runs, so the handler sees the new value.
void TDigitBar::DoUpClick() {
  UpClick();
  if (OnClick) OnClick(this, bctUp);
}

void TDigitBar::DoDownClick() {
  DownClick();
  if (OnClick) OnClick(this, bctDown);
}

std::string TDigitBar::NumberText(int value) const {
  if (HasMode(FModes, dbmThousands)) return QLocale().toString(value).toStdString();
  return std::to_string(value);
}

// ptsMaxStr picks the longer of the min and max texts by character count, for sizing. For example,
// min -1000 and max 50 give "-1000".
std::string TDigitBar::PositionToStr(TPositionToStr kind) {
  if (kind == ptsPosition) return NumberText(FPosition);
  std::string maxText = NumberText(FMax);
  std::string minText = NumberText(FMin);
  return minText.size() > maxText.size() ? minText : maxText;
}

// This returns -1 for an empty or inverted range. Otherwise it gives the position's share of
// height, rounded. For example, range 0..100, position 25 and height 80 give 20.
int TDigitBar::PositionToClick(int height) {
  if (FMax <= FMin) return -1;
  return int(double(std::int64_t(FPosition) - FMin) / double(std::int64_t(FMax) - FMin) * height +
             0.5);
}

// Here y counts upward from bottomLimit. For example, range 0..100 with limits 10 and 110 and y 35
// gives 100*75/100 = 75. Halves round away from zero, and points beyond either limit give the end
// value.
void TDigitBar::ClickToPosition(int y, int topLimit, int bottomLimit) {
  int result;
  if (y >= bottomLimit) {
    result = FMin;
  } else if (y <= topLimit) {
    result = FMax;
  } else {
    const double v = FMin + double(std::int64_t(FMax) - FMin) * (bottomLimit - y) /
                                double(bottomLimit - topLimit);
    result = v >= 0 ? int(v + 0.5) : int(v - 0.5);
  }
  SetPosition(result);
}

void TDigitBar::DoPositionClick(int x, int y, TBarClickType clickType) {
  if (x < FBarRect.Left || x > FBarRect.Right || y < FBarRect.Top || y > FBarRect.Bottom) return;
  // The margin is half a text height plus bevel and spacing. This is how far the value box's
  // centre stays from the bar ends, so clicks that close to an end give Min or Max.
  const int m = MeasureText(Font(), "7").cy / 2 + FBevelWidth + FSpacing;
  ClickToPosition(y, FBarRect.Top + m, FBarRect.Bottom - m);
  if (OnClick) OnClick(this, clickType);
}

// The width is the widest value text plus bevel and spacing on both sides. The height never drops
// below the current client height. For example, text 30x13 with bevel 2, spacing 1 and buttons of
// 10 gives width 36 and height of at least 39. A size that already fits only repaints, which keeps
// WMSize from resizing again.
void TDigitBar::AdjustBounds() {
  if (Loading() || !FAutoSize) {
    Invalidate();
    return;
  }
  const TSize ext = MeasureText(Font(), PositionToStr(ptsMaxStr));
  const int w = ext.cx + 2 * (FBevelWidth + FSpacing);
  const int h = std::max(ext.cy + 2 * (FBtnHeight + FBevelWidth + FSpacing), ClientHeight());
  if (ClientWidth() == w && ClientHeight() == h)
    Invalidate();
  else
    SetBounds(Left(), Top(), w, h);
}

// This draws w nested frames, the top-left edges in tc and the bottom-right edges in bc. It then
// adds a line darkened by 128: along the outer bottom-right when raised, or inside the frames when
// pressed. r shrinks by w on every side, so callers draw inside the bevel.
void TDigitBar::Bevel(TRect& r, TColor tc, TColor bc, int w, bool pressed) {
  Canvas& c = GetCanvas();
  const int L = r.Left, T = r.Top, Rt = r.Right, B = r.Bottom;
  for (int k = 0; k < w; ++k) {
    c.Pen.Color = tc;
    c.Polyline({{L + k, B - 1 - k}, {L + k, T + k}, {Rt - 1 - k, T + k}});
    c.SetPixel(Rt - 1 - k, T + k, tc);
    c.Pen.Color = bc;
    c.Polyline({{Rt - 1 - k, T + k}, {Rt - 1 - k, B - 1 - k}, {L + k, B - 1 - k}});
    c.SetPixel(L + k, B - 1 - k, bc);
  }
  if (!pressed) {
    c.Pen.Color = Shifted(bc, -128);
    c.Polyline({{Rt - 1, T}, {Rt - 1, B - 1}, {L, B - 1}});
  } else {
    c.Pen.Color = Shifted(tc, -128);
    c.Polyline({{L + w - 1, B - w}, {L + w - 1, T + w - 1}, {Rt - w, T + w - 1}});
    c.Pen.Color = Shifted(bc, -128);
    c.Polyline({{Rt - w, T + w - 1}, {Rt - w, B - w}, {L, B - w}});
  }
  r = TRect{L + w, T + w, Rt - w, B - w};
}

void TDigitBar::Paint() {
  Canvas& c = GetCanvas();
  TColor light, dark;
  // The standard face uses the system highlight and shadow. Any other bar colour gets shades 128
  // lighter and darker.
  if (FBarColor == clBtnFace) {
    light = clBtnHighlight;
    dark = clBtnShadow;
  } else {
    light = Shifted(FBarColor, 128);
    dark = Shifted(FBarColor, -128);
  }
  const std::string text = PositionToStr(ptsPosition);
  const int cw = ClientWidth(), ch = ClientHeight(), bh = FBtnHeight;

  TRect up{0, 0, cw, bh};
  FBarRect = TRect{0, bh, cw, ch - bh};
  TRect down{0, ch - bh, cw, ch};

  c.Font = Font();
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Brush.Style = bsSolid;
  c.Brush.Color = FBarColor;
  c.FillRect(ClientRect());

  const std::uint32_t rop = Enabled() ? SRCAND : MERGEPAINT;
  c.BitBlt(up.Left + (cw - FUpImage.Width()) / 2, up.Top + (bh - FUpImage.Height()) / 2,
           FUpImage.Width(), FUpImage.Height(), FUpImage.Image(), 0, 0, rop);
  c.BitBlt(down.Left + (cw - FDownImage.Width()) / 2, down.Top + (bh - FDownImage.Height()) / 2,
           FDownImage.Width(), FDownImage.Height(), FDownImage.Image(), 0, 0, rop);

  // A pressed button swaps its light and dark edges.
  if (FClickState == bcsUp)
    Bevel(up, dark, light, FBevelWidth, true);
  else
    Bevel(up, light, dark, FBevelWidth, false);
  if (FClickState == bcsDown)
    Bevel(down, dark, light, FBevelWidth, true);
  else
    Bevel(down, light, dark, FBevelWidth, false);

  const TRect bar = FBarRect;
  c.Pen.Color = dark;
  c.MoveTo(bar.Left, bar.Top);
  c.LineTo(bar.Left, bar.Bottom);
  c.Pen.Color = light;
  c.MoveTo(bar.Right - 1, bar.Top);
  c.LineTo(bar.Right - 1, bar.Bottom);

  const TSize ext = c.TextExtent(text);
  // The value box slides along the bar. avail is the bar height less the box height, and off is
  // the position's share of it. For example, a bar of 80 and a box of 19 give avail 61, so
  // position 50 of 0..100 gives off 31. An empty range centres the box.
  const int x = std::max(0, (cw - ext.cx) / 2) + bar.Left;
  const int boxH = ext.cy + 2 * (FBevelWidth + FSpacing);
  const int avail = bar.Height() - boxH;
  int off = PositionToClick(avail);
  if (off < 0) off = avail / 2;
  if (off < 0) off = 0;
  const int centre = bar.Bottom - boxH / 2 - off;
  TRect box{bar.Left, centre - boxH / 2, bar.Right, centre + boxH / 2};
  Bevel(box, clBtnShadow, clBtnHighlight, FBevelWidth, true);

  c.Brush.Color = Focused() ? FocusColor : Color();
  c.ExtTextOut(x, box.Top + FSpacing, ETO_CLIPPED | ETO_OPAQUE, &box, text);
}

void TDigitBar::StopTimer() {
  if (FTimer) FTimer->Stop();
}

// The press sets a 400 ms first delay, and every later repeat comes after 100 ms. Nothing is
// clicked once the button state is cleared or capture is lost. The timer is stopped before the
// exception passes on, so a failing handler is not called again.
void TDigitBar::TimerExpired() {
  FTimer->SetInterval(100);
  if (FClickState == bcsNone || !MouseCapture()) return;
  if (!ClientRect().ToQRect().contains(FPointer)) {
    LeftWhileHeld();
    return;
  }
  try {
    if (FClickState == bcsUp)
      DoUpClick();
    else
      DoDownClick();
  } catch (...) {
    StopTimer();
    throw;
  }
}

// The repeat timer starts for any button, but only the left button steps or sets a position.
// FClickState is set before the click so that TimerExpired repeats the same button.
void TDigitBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (HasMode(FModes, dbmAllowTimer)) {
    if (!FTimer) FTimer = std::make_unique<TTimer>();
    FTimer->OnTimer = [this] { TimerExpired(); };
    FTimer->SetInterval(400);
    FTimer->Start();
  }
  FPointer = QPoint(x, y);
  if (button != mbLeft) return;
  if (focusPolicy() != Qt::NoFocus && isEnabled() && !hasFocus()) setFocus(Qt::MouseFocusReason);
  if (y < FBtnHeight) {
    FClickState = bcsUp;
    DoUpClick();
  } else if (y >= ClientHeight() - FBtnHeight) {
    FClickState = bcsDown;
    DoDownClick();
  } else if (HasMode(FModes, dbmPosClick)) {
    DoPositionClick(x, y, bctPosition);
  }
}

void TDigitBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  FPointer = QPoint(x, y);
  // While a button is held the pointer is grabbed and no leave is reported:
  // leaving is seen from the position.
  if ((shift & (ssLeft | ssRight | ssMiddle)) && FClickState != bcsNone &&
      !ClientRect().ToQRect().contains(FPointer))
    LeftWhileHeld();
  // A left drag reports bctMove. DoPositionClick ignores points outside the bar rectangle.
  if ((shift & ssLeft) && HasMode(FModes, dbmPosMove)) DoPositionClick(x, y, bctMove);
}

// Releasing the button ends any repeat and redraws both buttons raised.
void TDigitBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  StopTimer();
  FClickState = bcsNone;
  Invalidate();
}

void TDigitBar::CMMouseLeave() {
  TCustomControl::CMMouseLeave();
  LeftWhileHeld();
}

void TDigitBar::LeftWhileHeld() {
  StopTimer();
  FClickState = bcsNone;
  Invalidate();
}

// Arrow keys arrive here only when WantArrows allows them (dbmArrowKeys). Up and Down show their
// button pressed until KeyUp clears it.
void TDigitBar::KeyDown(int& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  switch (key) {
    case VK_LEFT:
      if (parentWidget()) SelectNext(false);
      break;
    case VK_RIGHT:
      if (parentWidget()) SelectNext(true);
      break;
    case VK_UP:
      FClickState = bcsUp;
      DoUpClick();
      break;
    case VK_DOWN:
      FClickState = bcsDown;
      DoDownClick();
      break;
    default:
      break;
  }
}

void TDigitBar::KeyUp(int& key, TShiftState shift) {
  TCustomControl::KeyUp(key, shift);
  FClickState = bcsNone;
  Invalidate();
}

void TDigitBar::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == '\r' && HasMode(FModes, dbmEnterNext) && parentWidget()) SelectNext(true);
}

void TDigitBar::CMFontChanged() {
  TCustomControl::CMFontChanged();
  AdjustBounds();
}

// While loading, the control only repaints. After that, every resize is refitted by AdjustBounds.
void TDigitBar::WMSize() {
  if (Loading())
    Invalidate();
  else
    AdjustBounds();
}

// Sizing that was skipped during loading is done here.
void TDigitBar::Loaded() {
  TCustomControl::Loaded();
  AdjustBounds();
}

}  // namespace tarnick
