/*
 * A spin edit: a QLineEdit with a square step button laid into its right end. TKitSpinButton draws
 * its four looks once into a strip image and copies out the current one. A press picks the half
 * under the pointer, clicks at once, then repeats on a timer while held and shown pressed. Those
 * clicks reach UpClick and DownClick, which step the value parsed from the text. GetValue parses
 * and repairs the text, and SetValue clamps and writes it back with the suffix. Keys, wheel and
 * focus loss all go through this step-and-clamp path, and AdjustSizeKit refits the button and text
 * margins on each resize or font change.
 */
#include "controls/Kitspinedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "engine/NumberText.h"
#include "toolkit/Accessible.h"
#include "toolkit/Canvas.h"
#include "toolkit/Dialogs.h"

namespace tarnick {
namespace {

// Nearest integer, an exact half to the even neighbour.
int RoundEven(double v) {
  return static_cast<int>(std::nearbyint(v));
}

constexpr int kSystemBorder = 1;  // the system's one-pixel border height

}  // namespace

// ---------------------------------------------------------------- button

TKitSpinButton::TKitSpinButton(QWidget* parent) : TGraphicControl(parent) {
  resize(20, 20);
  // Each tick goes to TimerExpired, which clicks again only while the button is held.
  FRepeat.OnTimer = [this] { TimerExpired(); };
}

TKitSpinButton::~TKitSpinButton() = default;

TKitSpinButton::Look TKitSpinButton::CurrentLook() const {
  if (!Enabled()) return lkDisabled;
  // The pressed look shows only while the pointer is still over the half that was first pressed.
  if (FHeld && FShowPressed) return FPressed == prUp ? lkUpPressed : lkDownPressed;
  return lkNormal;
}

bool TKitSpinButton::InDownHalf(int x, int y) const {
  double w = width(), h = height();
  if (h <= 0) return false;
  // Tests against the diagonal from (0, h) to (w, 0). For a 20 x 20 button, (15, 10) gives 10 > 5,
  // so down; (5, 10) gives 10 > 15 is false, so up.
  return y > h - (w / h) * x;
}

void TKitSpinButton::DrawLook(Canvas& c, int left, int w, int h, Look look) {
  const TColor face = clBtnFace, frame = clWindowFrame, shadow = clBtnShadow,
               light = clBtnHighlight;
  auto line = [&](TColor color, std::vector<TPoint> pts) {
    for (auto& p : pts) p.X += left;
    c.Pen.Color = color;
    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    c.Polyline(pts);
  };
  c.Brush.Color = face;
  c.Brush.Style = bsSolid;
  c.Pen.Color = frame;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Rectangle(left, 0, left + w, h);
  // The diagonal frame line that divides the two halves.
  line(frame, {{-1, h}, {w, -1}});

  bool upPressed = look == lkUpPressed, downPressed = look == lkDownPressed;
  line(upPressed ? shadow : light, {{1, h - 4}, {1, 1}, {w - 3, 1}});
  if (!upPressed) line(shadow, {{1, h - 3}, {w - 2, 0}});
  line(downPressed ? light : shadow, {{2, h - 2}, {w - 2, h - 2}, {w - 2, 1}});
  line(downPressed ? shadow : light, {{2, h - 2}, {w - 1, 1}});
  if (downPressed) line(shadow, {{3, h - 2}, {w - 1, 2}});

  // For a 20 x 20 look, the up arrow's apex is at (5, 4) and widens to x 3..7 on row 6. The down
  // arrow's wide row runs x 12..16 on row 12 and narrows to x 14 on row 14.
  int x0 = RoundEven(w / 4.0 - 2) + 1, y0 = RoundEven(h / 4.0 - 2) + 1;
  int x1 = RoundEven(3.0 * w / 4.0 - 2) - 1, y1 = RoundEven(3.0 * h / 4.0 - 2) - 1;
  if (upPressed) ++x0, ++y0;
  if (downPressed) ++x1, ++y1;
  auto arrows = [&](int dx, int dy, TColor color) {
    for (int i = 0; i < 3; ++i) {
      // Up: apex row first, widening downwards.
      for (int x = x0 + 1 - i; x <= x0 + 1 + i; ++x) c.SetPixel(left + x + dx, y0 + i + dy, color);
      // Down: wide row first, narrowing downwards.
      for (int x = x1 + i; x <= x1 + 4 - i; ++x) c.SetPixel(left + x + dx, y1 + i + dy, color);
    }
  };
  // Disabled arrows look embossed: a highlight copy one pixel down-right, under a grey copy.
  if (look == lkDisabled) {
    arrows(1, 1, ColorToRGB(clHighlightText));
    arrows(0, 0, ColorToRGB(clGrayText));
  } else {
    arrows(0, 0, clBlack);
  }
}

const QImage& TKitSpinButton::Images() {
  int w = width(), h = height();
  const qreal ratio = devicePixelRatioF();
  // At least 1 x 1, so the surface is never empty. The strip is four looks wide, in Look order.
  const QSize size(std::max(1, 4 * w), std::max(1, h));
  // Rebuilt only when the size or device pixel ratio changes. Each look is clipped to its own cell
  // so it cannot draw into its neighbour.
  if (FImagesSize != size || FImages.devicePixelRatio() != ratio) {
    FImages = MakeSurface(size, ratio);
    FImagesSize = size;
    Canvas c(&FImages);
    for (int look = 0; look < 4; ++look) {
      c.SetClipRect(Bounds(look * w, 0, w, h));
      DrawLook(c, look * w, w, h, static_cast<Look>(look));
    }
  }
  return FImages;
}

void TKitSpinButton::Paint() {
  const QImage& strip = Images();
  int w = width(), h = height();
  // The Look values 0..3 match the strip order, so CurrentLook() * w is the source column.
  GetCanvas().BitBlt(0, 0, w, h, strip, CurrentLook() * w, 0, SRCCOPY);
}

void TKitSpinButton::Click(bool down) {
  if (down) {
    if (OnDownClick) OnDownClick(this);
  } else if (OnUpClick) {
    OnUpClick(this);
  }
}

void TKitSpinButton::mousePressEvent(QMouseEvent* e) {
  // A second press while already held is ignored.
  if (e->button() != Qt::LeftButton || !isEnabled() || FHeld) return;
  QPoint p = e->position().toPoint();
  FPressed = InDownHalf(p.x(), p.y()) ? prDown : prUp;
  FHeld = true;
  FShowPressed = true;
  Click(FPressed == prDown);
  Invalidate();
  FRepeat.Stop();
  // The first repeat waits 200 ms longer than the rest; with the default 100 this gives 300 ms,
  // then 100 ms each.
  FRepeat.SetInterval(FInterval + 200);
  FRepeat.Start();
}

void TKitSpinButton::mouseMoveEvent(QMouseEvent* e) {
  if (!FHeld) return;
  QPoint p = e->position().toPoint();
  bool inside = rect().contains(p);
  // Leaving the pressed half stops the clicks but keeps the timer running; returning over that
  // half resumes them.
  bool over = inside && (InDownHalf(p.x(), p.y()) == (FPressed == prDown));
  if (over != FShowPressed) {
    FShowPressed = over;
    Invalidate();
  }
}

void TKitSpinButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !FHeld) return;
  FHeld = false;
  FShowPressed = false;
  FPressed = prNone;
  FRepeat.Stop();
  Invalidate();
}

void TKitSpinButton::TimerExpired() {
  if (!FHeld) return;
  FRepeat.SetInterval(FInterval);
  if (FShowPressed) Click(FPressed == prDown);
}

void TKitSpinButton::CMEnabledChanged() {
  // Disabling while the button is held drops the hold, so no release event is needed to stop the
  // repeats.
  if (!isEnabled()) {
    FHeld = false;
    FShowPressed = false;
    FRepeat.Stop();
  }
  Invalidate();
}

// ---------------------------------------------------------------- edit

TKitSpinEdit::TKitSpinEdit(QWidget* owner) : QLineEdit(owner) {
  setFrame(false);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Reserves the two-pixel border that paintEvent draws.
  setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  FContainer = new QWidget(this);
  FContainer->setCursor(Qt::ArrowCursor);
  FButton = new TKitSpinButton(FContainer);
  FButton->OnUpClick = [this](QObject*) { UpClick(this); };
  FButton->OnDownClick = [this](QObject*) { DownClick(this); };
  // Set before textChanged is connected, so this first text raises neither OnChange nor an
  // accessibility update.
  QLineEdit::setText(QStringLiteral("0"));
  TakeParentFont();
  connect(this, &QLineEdit::textChanged, this, [this] {
    // PeekValue leaves the text untouched, so reporting the value cannot rewrite what the user is
    // typing.
    NotifyAccessibleValue(this, PeekValue());
    if (!FLoading && OnChange) OnChange(this);
  });
  resize(121, 21);
  AdjustSizeKit();
}

TKitSpinEdit::~TKitSpinEdit() = default;

std::string TKitSpinEdit::Text() const {
  return text().toStdString();
}

void TKitSpinEdit::SetText(const std::string& text) {
  QString t = QString::fromStdString(text);
  // Identical text is not written again, so it raises no textChanged.
  if (t != this->text()) QLineEdit::setText(t);
}

std::int32_t TKitSpinEdit::CheckValue(std::int32_t value) const {
  // Equal limits turn clamping off.
  if (FMinValue == FMaxValue) return value;
  return std::clamp(value, FMinValue, FMaxValue);
}

std::string TKitSpinEdit::NumberPart() const {
  std::string kept = Text();
  if (!FSuffix.empty())
    std::erase_if(kept, [](char c) { return c != '+' && c != '-' && (c < '0' || c > '9'); });
  return kept;
}

std::int32_t TKitSpinEdit::PeekValue() const {
  return TryIntegerFromText(NumberPart()).value_or(FMinValue);
}

// Unlike PeekValue, this may rewrite the text and so raise OnChange. Empty or unreadable text
// becomes the minimum.
std::int32_t TKitSpinEdit::GetValue() {
  std::string minText = std::to_string(FMinValue);
  if (FSuffix.empty()) {
    if (Text().empty()) SetText(minText);
    if (auto v = TryIntegerFromText(Text())) return *v;
    SetText(minText);
    return FMinValue;
  }
  std::string kept = NumberPart();
  if (kept.empty()) kept = minText;
  if (auto v = TryIntegerFromText(kept)) {
    // Rewrites the text in its tidy form. For example, "2a5 px" with suffix " px" becomes "25 px"
    // and the call returns 25.
    SetText(kept + FSuffix);
    return *v;
  }
  SetText(minText + FSuffix);
  return FMinValue;
}

void TKitSpinEdit::SetValue(std::int32_t value) {
  // For example, 150 with a maximum of 100 and suffix "%" writes "100%".
  SetText(std::to_string(CheckValue(value)) + FSuffix);
}

void TKitSpinEdit::SetSuffix(const std::string& suffix) {
  if (suffix == FSuffix) return;
  // The number is read with the old suffix, then shown with the new one.
  std::int32_t v = GetValue();
  FSuffix = suffix;
  SetValue(v);
}

void TKitSpinEdit::SetMaxValue(std::int32_t value) {
  if (value == FMaxValue) return;
  // Outside loading, a maximum at or below the minimum is ignored, and the current value is pulled
  // down into the new range.
  if (!FLoading && value <= FMinValue) return;
  FMaxValue = value;
  if (!FLoading && GetValue() > FMaxValue) SetValue(FMaxValue);
}

void TKitSpinEdit::SetMinValue(std::int32_t value) {
  if (value == FMinValue) return;
  // Outside loading, a minimum at or above the maximum is ignored, and the current value is raised
  // into the new range.
  if (!FLoading && value >= FMaxValue) return;
  FMinValue = value;
  if (!FLoading && GetValue() < FMinValue) SetValue(FMinValue);
}

std::uint16_t TKitSpinEdit::Interval() const {
  return static_cast<std::uint16_t>(FButton->Interval());
}

void TKitSpinEdit::SetInterval(std::uint16_t ms) {
  FButton->SetInterval(ms);
}

void TKitSpinEdit::Step(std::int64_t delta) {
  // 64-bit sum: a step past the 32-bit range clamps instead of wrapping.
  std::int64_t v = GetValue() + delta;
  // For example, INT32_MAX + 1 stays at INT32_MAX; SetValue then clamps it to the limits.
  v = std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX);
  SetValue(static_cast<std::int32_t>(v));
}

void TKitSpinEdit::UpClick(QObject*) {
  // A read-only box beeps instead of stepping.
  if (ReadOnly())
    MessageBeep(0);
  else
    Step(FLineSize);
}

void TKitSpinEdit::DownClick(QObject*) {
  if (ReadOnly())
    MessageBeep(0);
  else
    Step(-std::int64_t(FLineSize));
}

bool TKitSpinEdit::IsValidChar(char32_t key) const {
  bool valid = key == U'+' || key == U'-' || (key >= U'0' && key <= U'9') || key < 32;
  // Without the editor, only control characters other than 8 stay valid.
  if (!FEditorEnabled && valid && (key >= 32 || key == 8 || key == 46)) valid = false;
  return valid;
}

void TKitSpinEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up:
      // Up and Down go through UpClick and DownClick, so they beep when read-only; the page keys
      // below do nothing silently instead.
      UpClick(this);
      e->accept();
      return;
    case Qt::Key_Down:
      DownClick(this);
      e->accept();
      return;
    case Qt::Key_PageUp:
      if (!ReadOnly()) Step(FPageSize);
      e->accept();
      return;
    case Qt::Key_PageDown:
      if (!ReadOnly()) Step(-std::int64_t(FPageSize));
      e->accept();
      return;
    default:
      break;
  }
  bool editable = FEditorEnabled && !ReadOnly();
  if (!editable && (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) ||
                    e->key() == Qt::Key_Delete)) {
    // Without an editor the text may not be changed by any key.
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    // Dialog keys go to the window (its default or cancel button).
    e->ignore();
    return;
  }
  QString t = e->text();
  // Only keys that type text, without Ctrl or Alt, are filtered, so shortcuts such as Ctrl+A reach
  // the base class.
  if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    char32_t key = t.toUcs4().value(0);
    if (key == 0x7F) key = 8;  // some platforms send DEL for Backspace
    if (!IsValidChar(key)) {
      MessageBeep(0);
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TKitSpinEdit::wheelEvent(QWheelEvent* e) {
  // Partial wheel turns are kept across events. For example, two deltas of 60 make one step.
  FWheelDelta += e->angleDelta().y();
  while (FWheelDelta >= 120) {
    FWheelDelta -= 120;
    if (OnMouseWheelUp) OnMouseWheelUp(this);
    UpClick(this);
  }
  while (FWheelDelta <= -120) {
    FWheelDelta += 120;
    if (OnMouseWheelDown) OnMouseWheelDown(this);
    DownClick(this);
  }
  e->accept();
}

void TKitSpinEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // A mouse click keeps the caret where it was clicked; only keyboard focus selects or deselects.
  if (e->reason() == Qt::MouseFocusReason) return;
  if (FAutoSelect)
    selectAll();
  else
    deselect();
}

void TKitSpinEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Reading the value repairs the text; an out-of-range value is then written back clamped.
  std::int32_t v = GetValue();
  if (CheckValue(v) != v) SetValue(v);
}

void TKitSpinEdit::AdjustSizeKit() {
  // resize below re-enters through resizeEvent; this guard stops the recursion.
  if (FInLayout) return;
  FInLayout = true;
  QFontMetrics fm(font());
  QFontMetrics sys(QApplication::font());
  int charHeight = fm.height();
  // For example, 16-pixel fonts give 16 + 4 + 4 = 24.
  int minHeight = charHeight + std::min(charHeight, sys.height()) / 4 + 4 * kSystemBorder;
  if (height() < minHeight) resize(width(), minHeight);
  int clientW = width() - 2 * kBorder, clientH = height() - 2 * kBorder;
  int side = height() - 4 * kSystemBorder;
  // A square button flush with the right edge. At 121 x 24 it is 20 pixels wide and starts at x
  // 99.
  FContainer->setGeometry(kBorder + width() - height(), kBorder, side, side);
  FButton->setGeometry(0, 0, side, side);
  FEditRect = Rect(0, 0, clientW - FButton->width() - 2, clientH + 1);
  // The text may use the edit rectangle only.
  setTextMargins(0, 0, std::max(0, clientW - FEditRect.Width()), 0);
  FInLayout = false;
}

void TKitSpinEdit::SetBounds(int left, int top, int w, int h) {
  setGeometry(left, top, w, h);
  AdjustSizeKit();
}

void TKitSpinEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  AdjustSizeKit();
}

void TKitSpinEdit::TakeParentFont() {
  // On a toolkit control the box shows the window's font, as the form's
  // controls do.
  auto* p = dynamic_cast<TControl*>(parentWidget());
  if (!p) return;
  setFont(p->Font().ToQFont());
  QPalette pal = palette();
  // The font colour while enabled; a disabled box keeps the grey text.
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
    pal.setColor(g, QPalette::Text, ToQColor(p->Font().Color()));
  pal.setColor(QPalette::Disabled, QPalette::Text, ToQColor(clGrayText));
  setPalette(pal);
}

bool TKitSpinEdit::event(QEvent* e) {
  // Moving the box under another control picks up that control's font.
  if (e->type() == QEvent::ParentChange) TakeParentFont();
  return QLineEdit::event(e);
}

void TKitSpinEdit::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    const bool own = !testAttribute(Qt::WA_ForceDisabled);
    FButton->setEnabled(own);
    // Greyed only when disabled itself, not while its window is.
    QPalette pal = palette();
    pal.setColor(QPalette::Disabled, QPalette::Text,
                 own ? pal.color(QPalette::Active, QPalette::Text) : ToQColor(clGrayText));
    setPalette(pal);
  }
  // A larger font may raise the minimum height and so move the button.
  if (e->type() == QEvent::FontChange) AdjustSizeKit();
  QLineEdit::changeEvent(e);
}

void TKitSpinEdit::paintEvent(QPaintEvent* e) {
  QLineEdit::paintEvent(e);
  // The sunken two-pixel edit border, drawn through the canvas; only the
  // border strips are copied over the edit's own painting.
  const int w = width(), h = height();
  const qreal ratio = devicePixelRatioF();
  QImage border = MakeSurface(size(), ratio);
  Canvas c(&border);
  c.DrawEdge(Rect(0, 0, w, h), EDGE_SUNKEN, BF_RECT);
  QPainter p(this);
  for (QRect strip : {QRect(0, 0, w, kBorder), QRect(0, h - kBorder, w, kBorder),
                      QRect(0, 0, kBorder, h), QRect(w - kBorder, 0, kBorder, h)})
    p.drawImage(strip, border, DeviceRect(strip, ratio));
}

}  // namespace tarnick
