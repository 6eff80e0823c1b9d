/*
 * Implements the progress bar. Position changes invalidate only the strip between the old and new
 * bar ends, widened for block and picture styles, plus the text box when text is shown, and then
 * announce the value. Most other setters repaint the whole control. Paint draws the background,
 * the outer bevel, the filled part and the optional text into an off-screen bitmap and copies it
 * in one blit. Paint and InvalidatePosition both use Scaled, so the area invalidated matches the
 * area drawn. The position itself is never clamped; Paint only clips the filled part to the inner
 * area.
 */
#include "controls/Dxfprogressbar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/Accessible.h"

namespace tarnick {

TdxfProgressBar::TdxfProgressBar(QWidget* parent) : TCustomControl(parent) {
  SetTabStop(false);
  setFocusPolicy(Qt::NoFocus);
  SetParentColor(true);
  resize(150, 16);
}

// A minimum above FMax is ignored without notice; SetMax likewise ignores a maximum below FMin.
void TdxfProgressBar::SetMin(int value) {
  if (value == FMin || value > FMax) return;
  FMin = value;
  Repaint();
}

void TdxfProgressBar::SetMax(int value) {
  if (value == FMax || value < FMin) return;
  FMax = value;
  Repaint();
}

void TdxfProgressBar::SetPosition(int value) {
  if (value == FPosition) return;
  const int old = FPosition;
  FPosition = value;
  InvalidatePosition(old);
  if (FShowText) InvalidateText();
  NotifyAccessibleValue(this, value);
}

// Any negative value becomes -1, and values above 100 become 100, so 150 is stored as 100. Only
// non-negative values are announced.
void TdxfProgressBar::SetReadPercent(int percent) {
  percent = percent < 0 ? -1 : std::min(percent, 100);
  if (percent == FReadPercent) return;
  FReadPercent = percent;
  if (percent >= 0) NotifyAccessibleValue(this, percent);
}

void TdxfProgressBar::SetOrientation(TdxfPBOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  Repaint();
}

void TdxfProgressBar::SetStyle(TdxfPBStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Repaint();
}

void TdxfProgressBar::SetBeginColor(TColor value) {
  if (value == FBeginColor) return;
  FBeginColor = value;
  if (FStyle != sPictures) Repaint();
}

void TdxfProgressBar::SetEndColor(TColor value) {
  if (value == FEndColor) return;
  FEndColor = value;
  if (FStyle == sExSolid || FStyle == sExRectangles) Repaint();
}

void TdxfProgressBar::SetBevelOuter(TdxfBevelOuter value) {
  if (value == FBevelOuter) return;
  FBevelOuter = value;
  Repaint();
}

void TdxfProgressBar::SetBarBevelOuter(TdxfBevelOuter value) {
  if (value == FBarBevelOuter) return;
  FBarBevelOuter = value;
  Repaint();
}

void TdxfProgressBar::SetShowText(bool value) {
  if (value == FShowText) return;
  FShowText = value;
  Repaint();
}

void TdxfProgressBar::SetShowTextStyle(TdxfShowTextStyle value) {
  if (value == FShowTextStyle) return;
  FShowTextStyle = value;
  if (FShowText) Repaint();
}

void TdxfProgressBar::SetGlyph(const TBitmap& glyph) {
  FGlyph = glyph;
  if (!FGlyph.Empty()) {
    if (FOrientation == orVertical)
      SetWidth(FGlyph.Width() + 4);
    else
      SetHeight(FGlyph.Height() + 4);
    FGlyph.Transparent = FTransparentGlyph;
  }
  if (FStyle == sPictures) Repaint();
}

void TdxfProgressBar::SetTransparentGlyph(bool value) {
  if (value == FTransparentGlyph) return;
  FTransparentGlyph = value;
  FGlyph.Transparent = value;
  Repaint();
}

void TdxfProgressBar::Loaded() {
  TCustomControl::Loaded();
  if (!FGlyph.Empty()) FGlyph.Transparent = FTransparentGlyph;
  Repaint();
}

// The product is formed in 64 bits and then truncated toward zero. For example, range 0..200, v 50
// and length 146 give 36.5, so 36.
int TdxfProgressBar::Scaled(int v, int length) const {
  const std::int64_t span = std::int64_t(FMax) - FMin;
  // An empty range counts as full once the position passes it.
  if (span == 0) return v > FMin ? length : 0;
  return int(std::trunc(double((std::int64_t(v) - FMin) * length) / double(span)));
}

// Each byte is interpolated linearly as b + d*(e-b)/s, truncated and masked to a byte. For
// example, 0 to 255 at d 50 of s 100 gives 127. A span of 0 gives the begin colour.
TColor TdxfProgressBar::GradientColor(int d, int s) const {
  auto channel = [&](int shift) {
    const int b = int((FBeginColor >> shift) & 0xFF), e = int((FEndColor >> shift) & 0xFF);
    if (s == 0) return b;
    return int(std::trunc(double(std::int64_t(d) * (e - b)) / s + b)) & 0xFF;
  };
  return TColor(channel(0)) | (TColor(channel(8)) << 8) | (TColor(channel(16)) << 16);
}

// For example, range 0..8 at position 1 gives 100/8 = 12 remainder 4, an exact half with 12 even,
// so "12 %". Position 3 gives 37 remainder 4, and 37 is odd, so "38 %". An empty range shows 100
// only when the position passes it.
std::string TdxfProgressBar::Text() const {
  if (FShowTextStyle == stsPosition) return std::to_string(FPosition);
  const std::int64_t num = (std::int64_t(FPosition) - FMin) * 100;
  const std::int64_t den = std::int64_t(FMax) - FMin;
  std::int64_t q = 0;
  if (den != 0) {
    // Nearest integer, an exact half to the even neighbour.
    q = num / den;
    std::int64_t r = num % den;
    // C++ division truncates toward zero. This adjustment turns it into floor division, so the
    // half-to-even test also holds for positions below FMin.
    if (r < 0) {
      --q;
      r += den;
    }
    if (2 * r > den || (2 * r == den && q % 2 != 0)) ++q;
  } else {
    q = FPosition > FMin ? 100 : 0;
  }
  return std::to_string(q) + " %";
}

void TdxfProgressBar::Bevel(Canvas& c, const TRect& r, TdxfBevelOuter kind) const {
  if (kind == bvNone) return;
  const unsigned edge = kind == bvLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
  c.DrawEdge(r, edge, BF_TOPLEFT);
  c.DrawEdge(r, edge, BF_BOTTOMRIGHT);
}

// R is the inner area and B the filled part. Gradient offsets are taken from R, so a pixel's
// colour stays the same as the bar grows.
void TdxfProgressBar::DrawBar(Canvas& c, const TRect& R, TRect B) const {
  const bool horizontal = FOrientation == orHorizontal;
  auto block = [&](const TRect& r, TColor color) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = color;
    c.FillRect(r);
    if (!r.IsEmpty()) Bevel(c, r, FBarBevelOuter);
  };
  const bool gradient = FStyle == sExRectangles;
  switch (FStyle) {
    case sSolid:
      block(B, FBeginColor);
      break;
    case sExSolid:
      c.Pen.Width = 1;
      c.Pen.Style = psSolid;
      if (horizontal) {
        for (int x = B.Left; x < B.Right; ++x) {
          c.Pen.Color = GradientColor(x - R.Left, R.Width());
          c.MoveTo(x, B.Top);
          c.LineTo(x, B.Bottom);
        }
      } else {
        for (int y = B.Bottom - 1; y >= B.Top; --y) {
          c.Pen.Color = GradientColor(B.Bottom - y, R.Height());
          c.MoveTo(B.Left, y);
          c.LineTo(B.Right, y);
        }
      }
      if (!B.IsEmpty()) Bevel(c, B, FBarBevelOuter);
      break;
    case sRectangles:
    case sExRectangles: {
      // The cell is two thirds of the bar's thickness plus 2. For example, thickness 12 gives cell
      // 10: 8-pixel blocks with 2-pixel gaps. With B 35 wide, blocks cover 0-8, 10-18 and 20-28.
      // The partial tail from 30 is drawn only at or past FMax.
      const int thickness = horizontal ? R.Height() : R.Width();
      const int cell = int(std::trunc(2.0 * thickness / 3.0)) + 2;
      // With no whole block drawn, a final block fills the bar.
      if (horizontal) {
        int last = B.Left;
        for (int x = B.Left; x < B.Right; ++x) {
          if (x != B.Left && (x - B.Left) % cell == 0) {
            block(TRect{x - cell, B.Top, x - 2, B.Bottom},
                  gradient ? GradientColor(x - R.Left, R.Width()) : FBeginColor);
            last = x;
          }
        }
        if (FPosition >= FMax)
          block(TRect{last, B.Top, B.Right, B.Bottom},
                gradient ? GradientColor(last - R.Left, R.Width()) : FBeginColor);
      } else {
        int last = B.Bottom;
        for (int y = B.Bottom - 1; y >= B.Top; --y) {
          if (y != B.Bottom - 1 && (B.Bottom - 1 - y) % cell == 0) {
            block(TRect{B.Left, y + 2, B.Right, y + cell},
                  gradient ? GradientColor(B.Bottom - y, R.Height()) : FBeginColor);
            last = y;
          }
        }
        if (FPosition >= FMax)
          block(TRect{B.Left, B.Top, B.Right, last},
                gradient ? GradientColor(B.Bottom - last, R.Height()) : FBeginColor);
      }
      break;
    }
    // Only whole glyphs are tiled. A final glyph is added only when the position equals FMax
    // exactly.
    case sPictures: {
      if (FGlyph.Empty()) break;
      const int gw = FGlyph.Width(), gh = FGlyph.Height();
      if (horizontal) {
        int last = B.Left;
        for (int x = B.Left; x < B.Right; ++x) {
          if (x != B.Left && (x - B.Left) % gw == 0) {
            Draw(c, x - gw, B.Top, FGlyph);
            last = x;
          }
        }
        if (FPosition == FMax) Draw(c, last, B.Top, FGlyph);
      } else {
        int last = B.Bottom - 1;
        for (int y = B.Bottom - 1; y >= B.Top; --y) {
          if (y != B.Bottom - 1 && (B.Bottom - 1 - y) % gh == 0) {
            Draw(c, B.Left, y, FGlyph);
            last = y;
          }
        }
        if (FPosition == FMax) Draw(c, B.Left, last - gh, FGlyph);
      }
      break;
    }
  }
}

void TdxfProgressBar::DrawText(Canvas& c) const {
  const std::string text = Text();
  c.Font = Font();
  // The orientation is reset before measuring, so the extent is that of upright text. For vertical
  // text, cx and cy swap roles when centring.
  c.Font.SetOrientation(0);
  const TSize ext = c.TextExtent(text);
  c.Brush.Style = bsClear;
  if (FOrientation == orHorizontal) {
    c.TextOut((Width() - ext.cx) / 2, (Height() - ext.cy) / 2, text);
  } else {
    // Every face here is scalable, so it turns as it is.
    c.Font.SetOrientation(2700);
    c.TextOut((Width() - ext.cy) / 2 + ext.cy, (Height() - ext.cx) / 2, text);
  }
  c.Brush.Style = bsSolid;
}

void TdxfProgressBar::Paint() {
  // Drawing off-screen and copying once means the screen gets the finished image in one step.
  TBitmap buffer(Width(), Height(), GetCanvas().Ratio());
  Canvas& c = buffer.GetCanvas();
  TRect R = ClientRect();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color();
  c.FillRect(R);
  Bevel(c, R, FBevelOuter);
  // The inner area loses 2 pixels on each side when an outer bevel is drawn.
  if (FBevelOuter != bvNone) R.Inflate(-2, -2);
  TRect B = R;
  if (FPosition != FMin) {
    if (FOrientation == orHorizontal) {
      B.Right = R.Left + Scaled(FPosition, R.Width());
      if (B.Right > R.Right) B.Right = R.Right;
    } else {
      B.Top = R.Bottom - Scaled(FPosition, R.Height());
      if (B.Top < R.Top) B.Top = R.Top;
    }
    DrawBar(c, R, B);
  }
  if (FShowText) DrawText(c);
  GetCanvas().BitBlt(0, 0, Width(), Height(), buffer.Image(), 0, 0, SRCCOPY);
}

// Bounds come from the full client rectangle, with 2 pixels of slack on each side. For example,
// width 150, range 0..100 and positions 20 and 30 give lo 30 and hi 45, so 28 to 47. Block and
// picture styles widen by one cell or glyph, because a block boundary may be crossed. Update then
// paints at once.
void TdxfProgressBar::InvalidatePosition(int oldPosition) {
  const TRect K = ClientRect();
  TRect U = K;
  const bool horizontal = FOrientation == orHorizontal;
  const int length = horizontal ? K.Width() : K.Height();
  const int lo = std::min(oldPosition, FPosition), hi = std::max(oldPosition, FPosition);
  if (horizontal) {
    U.Left = K.Left + Scaled(lo, length) - 2;
    U.Right = K.Left + Scaled(hi, length) + 2;
  } else {
    U.Top = K.Bottom - Scaled(hi, length) - 2;
    U.Bottom = K.Bottom - Scaled(lo, length) + 2;
  }
  if (FStyle == sRectangles || FStyle == sExRectangles || FStyle == sPictures) {
    if (horizontal) {
      const int d =
          FStyle == sPictures ? FGlyph.Width() : int(std::trunc(2.0 * U.Height() / 3.0)) + 2;
      U.Left -= d;
      U.Right += d;
    } else {
      const int d =
          FStyle == sPictures ? FGlyph.Height() : int(std::trunc(2.0 * U.Width() / 3.0)) + 2;
      U.Top -= d;
      U.Bottom += d;
    }
  }
  if (U.Left != U.Right && U.Top != U.Bottom) InvalidateRect(U);
  Update();
}

// The box covers the widest possible text (FMax or "100 %"), so a longer old text is fully cleared
// when a shorter one replaces it.
void TdxfProgressBar::InvalidateText() {
  const std::string widest = FShowTextStyle == stsPosition ? std::to_string(FMax) : "100 %";
  const TSize ext = MeasureText(Font(), widest);
  TRect box;
  if (FOrientation == orHorizontal)
    box = Bounds((Width() - ext.cx) / 2, (Height() - ext.cy) / 2, ext.cx, ext.cy);
  else
    box = Bounds((Width() - ext.cy) / 2, (Height() - ext.cx) / 2, ext.cy, ext.cx);
  if (!box.IsEmpty()) InvalidateRect(box);
}

}  // namespace tarnick
