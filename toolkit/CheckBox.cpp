#include "toolkit/CheckBox.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/Controls.h"

namespace tarnick {

namespace {

constexpr int kBoxSize = 13;
// The caption starts this far right of the box's left.
constexpr int kTextOffset = kBoxSize + 4;

// The classic box's own greys, fixed like the window's layout colours.
constexpr TColor kOuterShadow = clGray, kOuterLight = clWhite, kInnerShadow = clBlack,
                 kInnerLight = clSilver, kGreyInside = clSilver, kGreyTick = clGray;

// The classic tick, 7 x 7: each column is 3 pixels high from this row.
constexpr int kTickRows[7] = {2, 3, 4, 3, 2, 1, 0};

int LeadingBlanks(const QString& t) {
  int n = 0;
  while (n < t.size() && t[n] == QLatin1Char(' ')) ++n;
  return n;
}

}  // namespace

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(parent) {
  // Set here, not by QCheckBox: its change tells assistive technology,
  // which would then take this box for a plain QCheckBox for good.
  setText(caption);
  // Every pixel is painted here.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFont(FFont.ToQFont());
  FFont.OnChange = [this] {
    setFont(FFont.ToQFont());
    update();
  };
  connect(this, &QCheckBox::toggled, this, [this] {
    if (OnClick) OnClick(this);
  });
}

TRect TCheckBox::BoxRect() const {
  const int side = std::max(0, std::min(kBoxSize, height()));
  return Bounds(0, (height() - side) / 2, side, side);
}

int TCheckBox::VisibleTextLeft() const {
  const int afterBlanks =
      kTextOffset + MeasureText(FFont, text().left(LeadingBlanks(text())).toStdString()).cx;
  return TextLeft < 0 ? afterBlanks : std::max(kTextOffset, TextLeft);
}

bool TCheckBox::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void TCheckBox::paintEvent(QPaintEvent*) {
  QImage image = MakeSurface(size(), devicePixelRatioF());
  Canvas c(&image);
  c.Brush.Style = bsSolid;
  c.Brush.Color = BackgroundBeneath(*this);
  c.FillRect(Rect(0, 0, width(), height()));

  // Its own state: in a disabled window the box keeps its look.
  const bool enabled = !testAttribute(Qt::WA_ForceDisabled);
  TRect box = BoxRect();
  Frame3D(c, box, kOuterShadow, kOuterLight);
  Frame3D(c, box, kInnerShadow, kInnerLight);
  // Grey inside while disabled or held down, as the platform shows it.
  c.Brush.Color = enabled && !isDown() ? clWhite : kGreyInside;
  c.FillRect(box);
  if (checkState() != Qt::Unchecked) {
    const TColor tick = enabled ? clBlack : kGreyTick;
    // An odd pixel to spare goes before the tick, away from the black edges.
    const int left = box.Left + (box.Width() - 6) / 2, top = box.Top + (box.Height() - 6) / 2;
    for (int x = 0; x < 7; ++x)
      for (int y = kTickRows[x]; y < kTickRows[x] + 3; ++y) c.SetPixel(left + x, top + y, tick);
  }

  const QString caption = text();
  const std::string visible = caption.mid(LeadingBlanks(caption)).toStdString();
  const int left = VisibleTextLeft();
  const unsigned flags = DT_SINGLELINE | DT_VCENTER;
  c.Font = FFont;
  c.Brush.Style = bsClear;
  TRect r = Rect(left, 0, width(), height());
  // Embossed while disabled, as the window's labels show it.
  if (!enabled)
    DrawDisabledText(c, visible, r, flags);
  else
    c.DrawText(visible, r, flags);

  if (hasFocus() && !visible.empty()) {
    TRect extent = Rect(left, 0, width(), height());
    c.DrawText(visible, extent, flags | DT_CALCRECT);
    c.DrawFocusRect(Rect(left - 1, 0, std::min(width(), extent.Right + 1), height()));
  }

  QPainter p(this);
  p.drawImage(QPointF(0, 0), image);
}

}  // namespace tarnick
