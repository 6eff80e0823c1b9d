/*
 * A drawing surface in logical coordinates over a QImage, converted to device pixels by the
 * image's device pixel ratio. Fills, one-pixel lines, frames and single pixels write scan lines
 * directly, clipped to FClip. Shapes, wide or slanted lines and text go through a QPainter set up
 * by PreparePainter with antialiasing off and the same clip. DrawText handles prefix underlines,
 * line breaks, word wrap, ellipses and alignment, and Blit copies with raster operations and
 * nearest-pixel stretching. TBitmap owns a QImage and a Canvas aimed at it, and aims the canvas
 * again whenever the image is replaced; the free functions draw bitmaps, frames and disabled text
 * on a canvas.
 */
#include "toolkit/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tarnick {

namespace {

inline QRgb ToRgb(TColor c) {
  const TColor v = ColorToRGB(c);
  // qRgb sets alpha to 255, so every colour written through ToRgb is opaque.
  return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}

inline TColor FromRgb(QRgb p) {
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Combines only the colour channels, and the result is always opaque. Any operation not listed
// copies the source. Example: SRCINVERT of 0x00FF00 with 0x0000FF gives 0x00FFFF.
QRgb ApplyRop(QRgb d, QRgb s, std::uint32_t rop) {
  const QRgb dv = d & 0xFFFFFF, sv = s & 0xFFFFFF;
  QRgb v;
  switch (rop) {
    case SRCPAINT:
      v = dv | sv;
      break;
    case SRCAND:
      v = dv & sv;
      break;
    case SRCINVERT:
      v = dv ^ sv;
      break;
    case NOTSRCCOPY:
      v = ~sv;
      break;
    case MERGEPAINT:
      v = dv | ~sv;
      break;
    default:
      v = sv;
      break;
  }
  return 0xFF000000 | (v & 0xFFFFFF);
}

// Code points from U+2E80 up allow a break on either side of them.
bool IsWrapPoint(QChar c) {
  // Japanese text breaks between any two characters.
  return c.unicode() >= 0x2E80;
}

struct TextLine {
  QString text;
  std::vector<int> underlined;  // indices into text
};

// Tab stops every eight average character widths.
int TabStop(const QFontMetrics& fm) {
  // Example: an average width of 7 gives stops every 56 pixels. The floor of 1 keeps the divisions
  // in LineWidth and DrawText from dividing by zero.
  return std::max(1, 8 * fm.averageCharWidth());
}

int LineWidth(const QFontMetrics& fm, const QString& s, bool expandTabs) {
  if (!expandTabs || !s.contains(u'\t')) return fm.horizontalAdvance(s);
  int x = 0;
  const int stop = TabStop(fm);
  const QStringList parts = s.split(u'\t');
  for (int i = 0; i < parts.size(); ++i) {
    x += fm.horizontalAdvance(parts[i]);
    // Each tab moves on to the next multiple of the stop, even when x is already on one. Example:
    // with a stop of 56, "ab" at 14 pixels then a tab puts x at 56.
    if (i + 1 < parts.size()) x = (x / stop + 1) * stop;
  }
  return x;
}

QString ElideEnd(const QFontMetrics& fm, const QString& s, int width, bool tabs) {
  const QString dots = QStringLiteral("...");
  // Drops one character at a time from the end until the prefix plus "..." fits, measuring each
  // try. If nothing fits it returns "...", which may still be too wide.
  for (int n = s.size() - 1; n >= 0; --n) {
    const QString t = s.left(n) + dots;
    if (LineWidth(fm, t, tabs) <= width) return t;
  }
  return dots;
}

QString ElidePath(const QFontMetrics& fm, const QString& s, int width, bool tabs) {
  // Keeps the last separator and what follows it, shortening only the part before. If even "..."
  // plus the tail is too wide, it elides the tail at its end.
  int sep = std::max(s.lastIndexOf(u'\\'), s.lastIndexOf(u'/'));
  if (sep < 0) return ElideEnd(fm, s, width, tabs);
  const QString tail = s.mid(sep);
  const QString dots = QStringLiteral("...");
  for (int n = sep - 1; n >= 0; --n) {
    const QString t = s.left(n) + dots + tail;
    if (LineWidth(fm, t, tabs) <= width) return t;
  }
  return ElideEnd(fm, dots + tail, width, tabs);
}

}  // namespace

int DevicePixel(int logical, qreal ratio) {
  // Rounds half up. Example: at ratio 1.5, logical 3 gives floor(4.5 + 0.5) = 5. At ratio 1 the
  // value passes through exactly.
  return ratio == 1 ? logical : int(std::floor(logical * ratio + 0.5));
}

QRect DeviceRect(const QRect& r, qreal ratio) {
  const int l = DevicePixel(r.left(), ratio), t = DevicePixel(r.top(), ratio);
  // Rounds both edges rather than the width, so rectangles that touch in logical pixels also touch
  // in device pixels. Example: at ratio 1.5, [1, 2) becomes [2, 3) and [2, 3) becomes [3, 5).
  return QRect(l, t, DevicePixel(r.left() + r.width(), ratio) - l,
               DevicePixel(r.top() + r.height(), ratio) - t);
}

QImage MakeSurface(QSize size, qreal ratio, QImage::Format format) {
  // Both the logical and the device size are kept at 1×1 or more, so the image is never null.
  size = size.expandedTo(QSize(1, 1));
  QImage image(QSize(DevicePixel(size.width(), ratio), DevicePixel(size.height(), ratio))
                   .expandedTo(QSize(1, 1)),
               format);
  image.setDevicePixelRatio(ratio);
  return image;
}

Canvas::Canvas(QImage* target) : FImage(nullptr) {
  SetTarget(target);
}

void Canvas::SetTarget(QImage* target) {
  FImage = target;
  // Images in other formats become RGB32, so each scan line can be written as QRgb values.
  if (FImage && !FImage->isNull() && FImage->format() != QImage::Format_RGB32 &&
      FImage->format() != QImage::Format_ARGB32_Premultiplied)
    *FImage = FImage->convertToFormat(QImage::Format_RGB32);
  FRatio = FImage && !FImage->isNull() ? FImage->devicePixelRatio() : 1;
  // A clip set by SetClipRect is kept when the target changes; otherwise the clip follows the new
  // size.
  if (!FClipSet) ClearClip();
}

int Canvas::Width() const {
  if (!FImage) return 0;
  // The logical size is the device size divided by the ratio, rounded.
  return FRatio == 1 ? FImage->width() : int(std::lround(FImage->width() / FRatio));
}
int Canvas::Height() const {
  if (!FImage) return 0;
  return FRatio == 1 ? FImage->height() : int(std::lround(FImage->height() / FRatio));
}

void Canvas::SetClipRect(const TRect& r) {
  FClip = r.Intersected(TRect{0, 0, Width(), Height()});
  FClipSet = true;
}

void Canvas::ClearClip() {
  FClip = TRect{0, 0, Width(), Height()};
  FClipSet = false;
}

TColor Canvas::Pixel(int x, int y) const {
  // Points outside the canvas read as black. The min keeps a rounded device coordinate inside the
  // image.
  if (!FImage || x < 0 || y < 0 || x >= Width() || y >= Height()) return clBlack;
  const int dx = std::min(Dev(x), FImage->width() - 1), dy = std::min(Dev(y), FImage->height() - 1);
  return FromRgb(FImage->pixel(dx, dy));
}

// Takes device coordinates as half-open [l, r) × [t, b), narrowed to the clip and the image.
// std::max(l, r) leaves a row untouched when the range has been narrowed to nothing.
void Canvas::FillDevice(int l, int t, int r, int b, QRgb v) {
  if (!FImage) return;
  l = std::max({l, Dev(FClip.Left), 0});
  t = std::max({t, Dev(FClip.Top), 0});
  r = std::min({r, Dev(FClip.Right), FImage->width()});
  b = std::min({b, Dev(FClip.Bottom), FImage->height()});
  for (int y = t; y < b; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(FImage->scanLine(y));
    std::fill(row + l, row + std::max(l, r), v);
  }
}

void Canvas::SetPixel(int x, int y, TColor color) {
  if (!FImage || Clipped(x, y)) return;
  // At ratio 1 the pixel is written directly; at other ratios it fills the logical pixel's whole
  // device block, 2×2 at ratio 2.
  if (FRatio == 1) {
    reinterpret_cast<QRgb*>(FImage->scanLine(y))[x] = ToRgb(color);
    return;
  }
  FillDevice(Dev(x), Dev(y), Dev(x + 1), Dev(y + 1), ToRgb(color));
}

void Canvas::HLine(int x1, int x2, int y, TColor c) {
  // Covers [x1, x2) on row y, one logical pixel tall; VLine is the same turned upright.
  if (!FImage || y < FClip.Top || y >= FClip.Bottom) return;
  x1 = std::max(x1, FClip.Left);
  x2 = std::min(x2, FClip.Right);
  if (x1 >= x2) return;
  FillDevice(Dev(x1), Dev(y), Dev(x2), Dev(y + 1), ToRgb(c));
}

void Canvas::VLine(int x, int y1, int y2, TColor c) {
  if (!FImage || x < FClip.Left || x >= FClip.Right) return;
  y1 = std::max(y1, FClip.Top);
  y2 = std::min(y2, FClip.Bottom);
  if (y1 >= y2) return;
  FillDevice(Dev(x), Dev(y1), Dev(x + 1), Dev(y2), ToRgb(c));
}

void Canvas::FillSolid(const TRect& r, TColor c) {
  const TRect k = r.Intersected(FClip);
  if (k.IsEmpty()) return;
  FillDevice(Dev(k.Left), Dev(k.Top), Dev(k.Right), Dev(k.Bottom), ToRgb(c));
}

void Canvas::FillRect(const TRect& r) {
  // A clear brush fills nothing.
  if (Brush.Style == bsClear) return;
  FillSolid(r, Brush.Color);
}

// Draws a one-pixel border in the brush's colour, not the pen's, along r's inner edges.
void Canvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  const TColor c = Brush.Color;
  HLine(r.Left, r.Right, r.Top, c);
  HLine(r.Left, r.Right, r.Bottom - 1, c);
  VLine(r.Left, r.Top, r.Bottom, c);
  VLine(r.Right - 1, r.Top, r.Bottom, c);
}

void Canvas::Rectangle(int l, int t, int r, int b) {
  if (Pen.Style == psClear) {
    if (Brush.Style != bsClear) FillSolid(TRect{l, t, r - 1, b - 1}, Brush.Color);
    return;
  }
  if (Brush.Style != bsClear) FillSolid(TRect{l + 1, t + 1, r - 1, b - 1}, Brush.Color);
  const int w = std::max(1, Pen.Width);
  const TColor c = Pen.Color;
  // One-pixel and inside-frame pens draw w nested rings inward from the outer edge. Example: width
  // 3 gives rings inset by 0, 1 and 2.
  if (w == 1 || Pen.Style == psInsideFrame) {
    for (int k = 0; k < w; ++k) {
      HLine(l + k, r - k, t + k, c);
      HLine(l + k, r - k, b - 1 - k, c);
      VLine(l + k, t + k, b - k, c);
      VLine(r - 1 - k, t + k, b - k, c);
    }
    return;
  }
  // A wide pen is centred on the outline's path.
  const int o = w / 2;
  FillSolid(TRect{l - o, t - o, r - 1 - o + w, t - o + w}, c);
  FillSolid(TRect{l - o, b - 1 - o, r - 1 - o + w, b - 1 - o + w}, c);
  FillSolid(TRect{l - o, t - o, l - o + w, b - 1 - o + w}, c);
  FillSolid(TRect{r - 1 - o, t - o, r - 1 - o + w, b - 1 - o + w}, c);
}

void Canvas::ClipPainter(QPainter& p, const TRect& r) const {
  if (FRatio == 1) {
    p.setClipRect(r.ToQRect());
    return;
  }
  const QRect d = DeviceRect(r.ToQRect(), FRatio);
  // At other ratios the clip is snapped to the device pixels the direct fills use, so painted
  // shapes and filled pixels stop at the same edge.
  p.setClipRect(QRectF(d.x() / FRatio, d.y() / FRatio, d.width() / FRatio, d.height() / FRatio));
}

void Canvas::PreparePainter(QPainter& p) const {
  // With antialiasing off, shapes and text keep the hard edges of the direct fills.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  ClipPainter(p, FClip);
}

void Canvas::PrepareShapePainter(QPainter& p) const {
  PreparePainter(p);
  if (FRatio != 1) {
    // The outline through the middle of its logical pixels, a logical pixel
    // wide, as a thin pen's pixels are at 1.
    p.translate(0.5, 0.5);
    if (Pen.Style == psClear)
      p.setPen(Qt::NoPen);
    else
      p.setPen(QPen(ToQColor(Pen.Color), std::max(1, Pen.Width), Qt::SolidLine, Qt::SquareCap,
                    Qt::MiterJoin));
  } else if (Pen.Style == psClear) {
    p.setPen(Qt::NoPen);
  } else {
    // At ratio 1, width 0 is Qt's cosmetic one-pixel pen.
    p.setPen(QPen(ToQColor(Pen.Color), Pen.Width <= 1 ? 0 : Pen.Width));
  }
  p.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QBrush(ToQColor(Brush.Color)));
}

void Canvas::RoundRect(int l, int t, int r, int b, int cw, int ch) {
  if (!FImage || r - l < 1 || b - t < 1) return;
  QPainter p(FImage);
  PrepareShapePainter(p);
  // drawRoundedRect takes radii, so the corner diameters cw and ch are halved. The rectangle is
  // one short of r - l, so the outline ends on pixel r - 1.
  p.drawRoundedRect(QRect(l, t, r - l - 1, b - t - 1), cw / 2.0, ch / 2.0, Qt::AbsoluteSize);
}

void Canvas::Ellipse(int l, int t, int r, int b) {
  if (!FImage || r - l < 1 || b - t < 1) return;
  QPainter p(FImage);
  PrepareShapePainter(p);
  p.drawEllipse(QRect(l, t, r - l - 1, b - t - 1));
}

void Canvas::Polygon(const std::vector<TPoint>& points) {
  if (!FImage || points.empty()) return;
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  QPainter p(FImage);
  PrepareShapePainter(p);
  p.drawPolygon(poly, Qt::OddEvenFill);
}

void Canvas::ThinLine(int x1, int y1, int x2, int y2, TColor c) {
  // Horizontal, vertical and dotted lines, and every line at ratio 1, use the Bresenham loop
  // below.
  if (FRatio != 1 && Pen.Style != psDot && x1 != x2 && y1 != y2) {
    // A slanted line at the device's resolution, a logical pixel wide,
    // from the start's pixel up to the end's.
    QPainter p(FImage);
    PreparePainter(p);
    p.translate(0.5, 0.5);
    p.setPen(QPen(ToQColor(c), 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return;
  }
  // Bresenham from the start up to, not including, the end point.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  int n = 0;
  while (x != x2 || y != y2) {
    if (Pen.Style != psDot || n % 2 == 0) SetPixel(x, y, c);
    ++n;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Canvas::Stroke(int x1, int y1, int x2, int y2) {
  if (Pen.Style == psClear || !FImage) return;
  // Wide lines go through QPainter with round caps and joins.
  if (Pen.Width <= 1) {
    ThinLine(x1, y1, x2, y2, Pen.Color);
    return;
  }
  QPainter p(FImage);
  PreparePainter(p);
  p.setPen(QPen(ToQColor(Pen.Color), Pen.Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(x1, y1, x2, y2);
}

void Canvas::MoveTo(int x, int y) {
  PenPos = TPoint{x, y};
}

void Canvas::LineTo(int x, int y) {
  Stroke(PenPos.X, PenPos.Y, x, y);
  // The pen position moves even when nothing is drawn.
  PenPos = TPoint{x, y};
}

void Canvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  // With a thin pen each segment stops before its end point, so a shared vertex is drawn once and
  // the last point is not drawn.
  for (size_t i = 1; i < points.size(); ++i)
    Stroke(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
}

TSize MeasureText(const TFont& font, const std::string& text) {
  const QFontMetrics fm(font.ToQFont());
  // The height is ascent plus descent, with no leading, the same line height DrawText uses.
  return TSize{fm.horizontalAdvance(QString::fromStdString(text)), fm.ascent() + fm.descent()};
}

TSize Canvas::TextExtent(const std::string& text) const {
  return MeasureText(Font, text);
}

void Canvas::DrawTextRun(QPainter& p, int x, int y, const std::string& text, bool opaque) {
  const QString s = QString::fromStdString(text);
  const QFont f = Font.ToQFont();
  const QFontMetrics fm(f);
  const int w = fm.horizontalAdvance(s), h = fm.ascent() + fm.descent();
  p.save();
  p.translate(x, y);
  // Example: an orientation of 900 rotates by -90°; the sign is flipped because Qt's y axis points
  // down.
  if (Font.Orientation() != 0) p.rotate(-Font.Orientation() / 10.0);
  if (opaque) p.fillRect(QRect(0, 0, w, h), ToQColor(Brush.Color));
  p.setFont(f);
  p.setPen(ToQColor(Font.Color()));
  p.drawText(QPoint(0, fm.ascent()), s);
  p.restore();
}

void Canvas::TextOut(int x, int y, const std::string& text) {
  if (!FImage) return;
  QPainter p(FImage);
  PreparePainter(p);
  DrawTextRun(p, x, y, text, Brush.Style != bsClear);
  PenPos = TPoint{x + TextWidth(text), y};
}

void Canvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  // Clips to r and, unless the brush is clear, fills r with it.
  ExtTextOut(x, y, ETO_CLIPPED | (Brush.Style != bsClear ? ETO_OPAQUE : 0u), &r, text);
}

void Canvas::ExtTextOut(int x, int y, unsigned options, const TRect* r, const std::string& text) {
  if (!FImage) return;
  if (r && (options & ETO_OPAQUE)) FillSolid(*r, Brush.Color);
  QPainter p(FImage);
  PreparePainter(p);
  // The clip is narrowed to r within the canvas's clip and never widened beyond it.
  if (r && (options & ETO_CLIPPED)) ClipPainter(p, r->Intersected(FClip));
  // With ETO_OPAQUE the rectangle is the background; otherwise the text
  // cell is, unless the brush is clear.
  DrawTextRun(p, x, y, text, !(r && (options & ETO_OPAQUE)) && Brush.Style != bsClear);
}

int Canvas::DrawText(const std::string& text, TRect& r, unsigned flags) {
  const QFont f = Font.ToQFont();
  const QFontMetrics fm(f);
  const bool tabs = (flags & DT_EXPANDTABS) != 0;
  const int lh = fm.ascent() + fm.descent();

  // Prefix characters: "&" hides itself and underlines what follows, "&&"
  // shows one "&".
  TextLine all;
  const QString src = QString::fromStdString(text);
  // Example: "&File && Co" becomes "File & Co" with index 0 underlined. A lone '&' at the very end
  // is dropped and underlines nothing.
  for (int i = 0; i < src.size(); ++i) {
    const QChar c = src[i];
    if (!(flags & DT_NOPREFIX) && c == u'&') {
      if (i + 1 < src.size() && src[i + 1] == u'&') {
        all.text += u'&';
        ++i;
      } else if (i + 1 < src.size()) {
        all.underlined.push_back(all.text.size());
      }
      continue;
    }
    all.text += c;
  }

  // Cut into lines.
  std::vector<TextLine> lines;
  auto push = [&](int from, int to) {
    TextLine l;
    l.text = all.text.mid(from, to - from);
    for (int u : all.underlined)
      if (u >= from && u < to) l.underlined.push_back(u - from);
    lines.push_back(std::move(l));
  };
  // One line: CR and LF are removed and the underline indices are moved onto the joined text.
  if (flags & DT_SINGLELINE) {
    TextLine l;
    for (int i = 0; i < all.text.size(); ++i) {
      if (all.text[i] == u'\r' || all.text[i] == u'\n') continue;
      for (int u : all.underlined)
        if (u == i) l.underlined.push_back(l.text.size());
      l.text += all.text[i];
    }
    lines.push_back(std::move(l));
  } else {
    int start = 0;
    for (int i = 0; i <= all.text.size(); ++i) {
      if (i == all.text.size() || all.text[i] == u'\n' || all.text[i] == u'\r') {
        push(start, i);
        // CR LF counts as one break, while a lone CR or a lone LF each make one. Example: "a\r\nb"
        // gives "a" and "b".
        if (i < all.text.size() && all.text[i] == u'\r' && i + 1 < all.text.size() &&
            all.text[i + 1] == u'\n')
          ++i;
        start = i + 1;
      }
    }
  }

  if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) {
    const int width = r.Width();
    std::vector<TextLine> wrapped;
    for (TextLine& l : lines) {
      QString rest = l.text;
      std::vector<int> marks = l.underlined;
      for (;;) {
        int brk = -1;   // where the line ends
        int next = -1;  // where the rest starts
        // Finds the first prefix that is too wide, then looks for a break before it, or, failing
        // that, after it.
        for (int i = 1; i <= rest.size(); ++i) {
          if (LineWidth(fm, rest.left(i), tabs) <= width) continue;
          // rest.left(i) is too wide: break at the last opportunity before
          // i, else (a word longer than the line) at the first one after.
          auto opportunity = [&](int j) {
            // A break at a blank drops the whole run of blanks, so the next line starts at a
            // non-blank.
            if (rest[j] == u' ') {
              brk = j;
              next = j;
              while (next < rest.size() && rest[next] == u' ') ++next;
              return true;
            }
            if (IsWrapPoint(rest[j]) || IsWrapPoint(rest[j - 1])) {
              brk = j;
              next = j;
              return true;
            }
            return false;
          };
          bool found = false;
          for (int j = i - 1; j > 0 && !found; --j) found = opportunity(j);
          for (int j = std::max(i, 1); j < rest.size() && !found; ++j) found = opportunity(j);
          break;
        }
        // With no break found, or nothing too wide, the rest becomes one line, even when it is
        // wider than r.
        if (brk <= 0) {
          TextLine t;
          t.text = rest;
          t.underlined = marks;
          wrapped.push_back(std::move(t));
          break;
        }
        TextLine t;
        t.text = rest.left(brk);
        std::vector<int> later;
        // Underlines that fall in the dropped blanks vanish; later ones are shifted back by next.
        for (int u : marks) {
          if (u < brk)
            t.underlined.push_back(u);
          else if (u >= next)
            later.push_back(u - next);
        }
        wrapped.push_back(std::move(t));
        rest = rest.mid(next);
        marks = later;
        if (rest.isEmpty()) break;
      }
    }
    lines = std::move(wrapped);
  }

  // Each line that is too wide is elided on its own, and its underlines are cleared because their
  // indices no longer match.
  if (flags & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    for (TextLine& l : lines) {
      if (LineWidth(fm, l.text, tabs) <= r.Width()) continue;
      l.text = (flags & DT_PATH_ELLIPSIS) ? ElidePath(fm, l.text, r.Width(), tabs)
                                          : ElideEnd(fm, l.text, r.Width(), tabs);
      l.underlined.clear();
    }
  }

  const int total = lh * int(lines.size());
  // Only measures: r gets the widest line's width and the lines' total height, and nothing is
  // drawn.
  if (flags & DT_CALCRECT) {
    int widest = 0;
    for (const TextLine& l : lines) widest = std::max(widest, LineWidth(fm, l.text, tabs));
    r.Right = r.Left + widest;
    r.Bottom = r.Top + total;
    return total;
  }

  int y = r.Top;
  // Vertical centring and bottom alignment apply only to a single line; otherwise lines start at
  // the top.
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER)
      y = (r.Top + r.Bottom - lh) / 2;
    else if (flags & DT_BOTTOM)
      y = r.Bottom - lh;
  }
  // Without an image the height is returned and nothing is drawn.
  if (!FImage) return total;
  QPainter p(FImage);
  PreparePainter(p);
  if (!(flags & DT_NOCLIP)) ClipPainter(p, r.Intersected(FClip));
  p.setFont(f);
  const bool opaque = Brush.Style != bsClear;
  for (const TextLine& l : lines) {
    const int w = LineWidth(fm, l.text, tabs);
    int x = r.Left;
    if (flags & DT_CENTER)
      x = (r.Left + r.Right - w) / 2;
    else if (flags & DT_RIGHT)
      x = r.Right - w;
    // The background is filled only behind each line's text, not the whole of r.
    if (opaque) p.fillRect(QRect(x, y, w, lh), ToQColor(Brush.Color));
    p.setPen(ToQColor(Font.Color()));
    if (tabs && l.text.contains(u'\t')) {
      const int stop = TabStop(fm);
      int cx = 0;
      const QStringList parts = l.text.split(u'\t');
      for (int i = 0; i < parts.size(); ++i) {
        p.drawText(QPoint(x + cx, y + fm.ascent()), parts[i]);
        cx += fm.horizontalAdvance(parts[i]);
        if (i + 1 < parts.size()) cx = (cx / stop + 1) * stop;
      }
    } else {
      p.drawText(QPoint(x, y + fm.ascent()), l.text);
    }
    for (int u : l.underlined) {
      const int ux = x + LineWidth(fm, l.text.left(u), tabs);
      const int uw = fm.horizontalAdvance(l.text.mid(u, 1));
      // The underline is one character wide, at least a pixel below the baseline and at least a
      // pixel thick.
      const int uy = y + fm.ascent() + std::max(1, fm.underlinePos());
      p.fillRect(QRect(ux, uy, uw, std::max(1, fm.lineWidth())), ToQColor(Font.Color()));
    }
    y += lh;
  }
  // Example: r from 0 to 20 with a line height of 14 centres y at 3, so 17 is returned.
  if (flags & DT_SINGLELINE && (flags & (DT_VCENTER | DT_BOTTOM))) return y - r.Top;
  return total;
}

void Canvas::DrawEdge(const TRect& rect, unsigned edge, unsigned sides) {
  TRect r = rect;
  auto ring = [&](TColor tl, TColor br) {
    if (sides & BF_LEFT) VLine(r.Left, r.Top, r.Bottom, tl);
    if (sides & BF_TOP) HLine(r.Left, r.Right, r.Top, tl);
    if (sides & BF_RIGHT) VLine(r.Right - 1, r.Top, r.Bottom, br);
    if (sides & BF_BOTTOM) HLine(r.Left, r.Right, r.Bottom - 1, br);
    if (sides & BF_LEFT) ++r.Left;
    if (sides & BF_TOP) ++r.Top;
    if (sides & BF_RIGHT) --r.Right;
    if (sides & BF_BOTTOM) --r.Bottom;
  };
  // The outer ring is drawn first and the rectangle shrinks on the chosen sides, so the inner ring
  // lies inside it. Raised wins when both bits are set.
  if (edge & BDR_RAISEDOUTER)
    ring(cl3DLight, cl3DDkShadow);
  else if (edge & BDR_SUNKENOUTER)
    ring(clBtnShadow, clBtnHighlight);
  if (edge & BDR_RAISEDINNER)
    ring(clBtnHighlight, clBtnShadow);
  else if (edge & BDR_SUNKENINNER)
    ring(cl3DDkShadow, cl3DLight);
}

void Canvas::DrawFocusRect(const TRect& r) {
  if (!FImage || r.IsEmpty()) return;
  auto flip = [&](int x, int y) {
    // Inverts only pixels whose x + y is even, so drawing the same rectangle twice restores it.
    // One-row and one-column rectangles are not inverted twice.
    if (Clipped(x, y) || (x + y) % 2 != 0) return;
    const int r = std::min(Dev(x + 1), FImage->width()), b = std::min(Dev(y + 1), FImage->height());
    for (int dy = Dev(y); dy < b; ++dy)
      for (int dx = Dev(x); dx < r; ++dx) {
        QRgb& px = reinterpret_cast<QRgb*>(FImage->scanLine(dy))[dx];
        px = 0xFF000000 | (~px & 0xFFFFFF);
      }
  };
  for (int x = r.Left; x < r.Right; ++x) {
    flip(x, r.Top);
    if (r.Bottom - 1 != r.Top) flip(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    flip(r.Left, y);
    if (r.Right - 1 != r.Left) flip(r.Right - 1, y);
  }
}

// Works in device pixels. When the sizes differ it takes the nearest source pixel: for w = 4 and
// sw = 2, columns 0 and 1 read 0, and columns 2 and 3 read 1.
void Canvas::Blit(const QRect& dest, const QImage& src, const QRect& source, std::uint32_t rop) {
  const int w = dest.width(), h = dest.height(), sw = source.width(), sh = source.height();
  if (w <= 0 || h <= 0) return;
  // ARGB32 passes unconverted only for a straight copy; ApplyRop discards its alpha in either
  // case.
  const bool straight = w == sw && h == sh;
  const QImage s =
      src.format() == QImage::Format_RGB32 || (straight && src.format() == QImage::Format_ARGB32)
          ? src
          : src.convertToFormat(QImage::Format_RGB32);
  const int cl = Dev(FClip.Left), ct = Dev(FClip.Top);
  const int cr = std::min(Dev(FClip.Right), FImage->width());
  const int cb = std::min(Dev(FClip.Bottom), FImage->height());
  for (int j = 0; j < h; ++j) {
    const int dy = dest.y() + j;
    const int syy = source.y() + (straight ? j : int(std::floor((j + 0.5) * sh / double(h))));
    // Rows and columns outside the clip or outside the source are skipped, not clamped.
    if (dy < ct || dy >= cb || syy < 0 || syy >= s.height()) continue;
    QRgb* drow = reinterpret_cast<QRgb*>(FImage->scanLine(dy));
    const QRgb* srow = reinterpret_cast<const QRgb*>(s.constScanLine(syy));
    for (int i = 0; i < w; ++i) {
      const int dx = dest.x() + i;
      const int sxx = source.x() + (straight ? i : int(std::floor((i + 0.5) * sw / double(w))));
      if (dx < cl || dx >= cr || sxx < 0 || sxx >= s.width()) continue;
      drow[dx] = ApplyRop(drow[dx], srow[sxx], rop);
    }
  }
}

void Canvas::BitBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy,
                    std::uint32_t rop) {
  if (!FImage || src.isNull()) return;
  // Each rectangle is converted by its own image's ratio, so a 1× source copies onto a 2× canvas
  // at the same logical size.
  Blit(DeviceRect(QRect(x, y, w, h), FRatio), src,
       DeviceRect(QRect(sx, sy, w, h), src.devicePixelRatio()), rop);
}

void Canvas::StretchBlt(int x, int y, int w, int h, const QImage& src, int sx, int sy, int sw,
                        int sh, std::uint32_t rop) {
  if (!FImage || src.isNull() || w == 0 || h == 0) return;
  Blit(DeviceRect(QRect(x, y, w, h), FRatio), src,
       DeviceRect(QRect(sx, sy, sw, sh), src.devicePixelRatio()), rop);
}

void Canvas::CopyRect(const TRect& dest, const Canvas& src, const TRect& source) {
  if (!src.FImage) return;
  // Uses the canvas's CopyMode as the raster operation.
  StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), *src.FImage, source.Left, source.Top,
             source.Width(), source.Height(), CopyMode);
}

TBitmap::TBitmap() : FCanvas(&FImage) {}

TBitmap::TBitmap(int w, int h, qreal ratio) : FCanvas(&FImage), FRatio(ratio) {
  SetSize(w, h);
}

TBitmap::TBitmap(const TBitmap& other)
    : Transparent(other.Transparent),
      FImage(other.FImage),
      FCanvas(&FImage),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FRatio(other.FRatio) {
  // The copy's canvas is aimed at its own image, not the other's, and its clip is reset.
  FCanvas.ClearClip();
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    FImage = other.FImage;
    Transparent = other.Transparent;
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FRatio = other.FRatio;
    FCanvas.SetTarget(&FImage);
    FCanvas.ClearClip();
  }
  return *this;
}

void TBitmap::Sized() {
  FCanvas.SetTarget(&FImage);
  FCanvas.ClearClip();
  FWidth = FCanvas.Width();
  FHeight = FCanvas.Height();
}

void TBitmap::SetSize(int w, int h) {
  // Any size of zero or less leaves an empty image.
  if (w <= 0 || h <= 0) {
    FImage = QImage();
  } else {
    // The old content is kept at the top left, and any new area is white.
    QImage next = MakeSurface(QSize(w, h), FRatio);
    next.fill(Qt::white);
    if (!FImage.isNull()) {
      QPainter p(&next);
      p.drawImage(0, 0, FImage);
    }
    FImage = next;
  }
  Sized();
  // The requested logical size is kept rather than one rounded back from the device size.
  if (!FImage.isNull()) FWidth = w, FHeight = h;
}

void TBitmap::Assign(const QImage& image) {
  FImage = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
  // The bitmap takes the image's own ratio, so later SetSize calls keep it.
  if (!FImage.isNull()) FRatio = FImage.devicePixelRatio();
  Sized();
}

bool TBitmap::LoadFromFile(const std::string& path) {
  QImage img;
  if (!img.load(QString::fromStdString(path))) return false;
  Assign(img);
  return true;
}

TColor TBitmap::TransparentColor() const {
  if (Empty()) return clBlack;
  // The bottom-left pixel gives the key colour.
  return FromRgb(FImage.pixel(0, FImage.height() - 1));
}

void Draw(Canvas& canvas, int x, int y, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  if (!bitmap.Transparent) {
    canvas.BitBlt(x, y, bitmap.Width(), bitmap.Height(), bitmap.Image(), 0, 0, SRCCOPY);
    return;
  }
  const TColor key = bitmap.TransparentColor();
  const QImage& img = bitmap.Image();
  const qreal ratio = bitmap.Ratio();
  // Copies pixel by pixel, reading each logical pixel's top-left device pixel and skipping the key
  // colour.
  for (int j = 0; j < bitmap.Height(); ++j)
    for (int i = 0; i < bitmap.Width(); ++i) {
      const TColor c = FromRgb(img.pixel(std::min(DevicePixel(i, ratio), img.width() - 1),
                                         std::min(DevicePixel(j, ratio), img.height() - 1)));
      if (c != key) canvas.SetPixel(x + i, y + j, c);
    }
}

void StretchDraw(Canvas& canvas, const TRect& dest, const TBitmap& bitmap) {
  if (bitmap.Empty()) return;
  canvas.StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), bitmap.Image(), 0, 0,
                    bitmap.Width(), bitmap.Height(), SRCCOPY);
}

void Frame3D(Canvas& c, TRect& r, TColor top, TColor bottom) {
  const int l = r.Left, t = r.Top, rt = r.Right - 1, b = r.Bottom - 1;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Pen.Color = top;
  // Thin-pen segments exclude their end points, so the last segment ends at l - 1 to reach column
  // l. The pen is left at width 1, solid, in the bottom colour.
  c.Polyline({{l, b}, {l, t}, {rt, t}});
  c.Pen.Color = bottom;
  c.Polyline({{rt, t}, {rt, b}, {l - 1, b}});
  // The rectangle shrinks by the frame, ready for whatever is drawn inside it.
  r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
}

void DrawDisabledText(Canvas& c, const std::string& text, TRect r, unsigned flags) {
  TRect raised = r;
  // The highlight copy, one pixel down and right, goes first and the shadow text over it, giving
  // an embossed look. The font colour is left at the shadow colour.
  raised.Offset(1, 1);
  c.Font.SetColor(clBtnHighlight);
  c.DrawText(text, raised, flags);
  c.Font.SetColor(clBtnShadow);
  c.DrawText(text, r, flags);
}

}  // namespace tarnick
