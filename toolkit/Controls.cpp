/*
 * Base of the toolkit's controls: turns Qt's input events into platform-style virtual keys, shift
 * states and mouse and key callbacks, keeps the font and colour that follow the parent TControl,
 * and paints through a surface kept between paints. InvalidateRect adds to FPending and asks Qt
 * for a paint; paintEvent renders the event's area into FSurface through Paint and then shows the
 * whole surface, while Update renders the pending area at once and repaints with FInOwnRepaint
 * set, so that paintEvent only shows it. A font or colour change is handed first to the children
 * that follow their parent and then to the control's own notification. TCustomControl takes the
 * focus; TGraphicControl never does, and on a top-level parent it leaves presses to that parent.
 */
#include "toolkit/Controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "toolkit/Accessible.h"

namespace tarnick {

int VirtualKeyOf(int k) {
  switch (k) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    default:
      break;
  }
  // Digits and letters become their ASCII codes, and F1 to F24 count up from 112 (F3 gives 114);
  // these rely on Qt's key values being contiguous in each range.
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  // Any other key gives 0, which keyPressEvent takes as no virtual key.
  return 0;
}

namespace {

TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (b & Qt::LeftButton) s |= ssLeft;
  if (b & Qt::RightButton) s |= ssRight;
  if (b & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

// Other buttons answer false, and the callers then ignore the event.
bool ButtonOf(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton:
      out = mbLeft;
      return true;
    case Qt::RightButton:
      out = mbRight;
      return true;
    case Qt::MiddleButton:
      out = mbMiddle;
      return true;
    default:
      return false;
  }
}

}  // namespace

// FCanvas starts on an empty FSurface; RenderArea points it at each new surface it makes.
TControl::TControl(QWidget* parent) : QWidget(parent), FCanvas(&FSurface) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A font set on the control itself stops it following its parent.
  FFont.OnChange = [this] {
    FParentFont = false;
    FontChanged();
  };
  TakeParentFont();
  resize(64, 24);
}

TControl::~TControl() {
  // Cleared so that no font change calls back into a control that is being destroyed.
  FFont.OnChange = nullptr;
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value) TakeParentFont();
}

void TControl::TakeParentFont() {
  auto* p = dynamic_cast<TControl*>(parentWidget());
  if (!p) return;
  // The handler is set aside so that taking the parent's font does not count as setting it
  // directly, which would clear FParentFont; FontChanged runs only when the font really differs.
  auto handler = std::move(FFont.OnChange);
  const bool changed = !FFont.SameAs(p->Font());
  FFont.Assign(p->Font());
  FFont.OnChange = std::move(handler);
  if (changed) FontChanged();
}

void TControl::FontChanged() {
  // Children that follow this control take the new font first, then the control is notified.
  for (QObject* o : children())
    if (auto* c = dynamic_cast<TControl*>(o); c && c->FParentFont) c->TakeParentFont();
  CMFontChanged();
}

void TControl::ColorChanged() {
  for (QObject* o : children())
    if (auto* c = dynamic_cast<TControl*>(o); c && c->FParentColor) c->TakeParentColor();
  CMColorChanged();
}

void TControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  // A colour set directly stops the control following its parent.
  FParentColor = false;
  ColorChanged();
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value) TakeParentColor();
}

void TControl::TakeParentColor() {
  const TColor c = ParentBackground();
  // An unchanged colour stops here, with no repaint and no change passed on to the children.
  if (c == FColor) return;
  FColor = c;
  ColorChanged();
}

TColor BackgroundBeneath(const QWidget& w) {
  const QWidget* p = w.parentWidget();
  // A widget without a parent stands on the button face colour.
  if (!p) return clBtnFace;
  if (auto* t = dynamic_cast<const TControl*>(p)) return t->Color();
  return FromQColor(p->palette().color(p->backgroundRole()));
}

TColor TControl::ParentBackground() const {
  return BackgroundBeneath(*this);
}

void TControl::SetBounds(int left, int top, int w, int h) {
  // move and resize are only called for real changes, so unchanged bounds raise no events.
  if (left != x() || top != y()) move(left, top);
  if (w != width() || h != height()) resize(w, h);
}

void TControl::SetHint(const std::string& hint) {
  // An unchanged hint returns early, sending no accessibility notifications.
  if (hint == FHint) return;
  FHint = hint;
  setToolTip(QString::fromStdString(hint));
  // The hint names a control without a caption and describes one with it.
  NotifyAccessibleName(this);
  NotifyAccessibleDescription(this);
}

void TControl::EndLoading() {
  // Cleared before Loaded, so setters called from it act normally.
  FLoading = false;
  Loaded();
}

void TControl::Paint() {
  // The default paint fills the whole client area; the clip set by RenderArea keeps it inside the
  // area being painted.
  FCanvas.Brush.Color = FColor;
  FCanvas.Brush.Style = bsSolid;
  FCanvas.FillRect(ClientRect());
}

void TControl::RenderArea(const QRect& area) {
  const bool opaque = testAttribute(Qt::WA_OpaquePaintEvent);
  // A graphic control is not opaque, so its surface keeps alpha and the parent shows through
  // wherever it does not paint.
  const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  // Made at the screen's pixel ratio, so text and lines are as sharp as
  // the platform's own.
  const qreal ratio = devicePixelRatioF();
  const QSize logical = size().expandedTo(QSize(1, 1));
  QRect r = area;
  if (FSurfaceSize != logical || FSurface.devicePixelRatio() != ratio ||
      FSurface.format() != format) {
    // On another screen's ratio nothing of the old surface is kept.
    if (!FSurface.isNull() && FSurface.devicePixelRatio() != ratio) r = rect();
    FSurface = MakeSurface(logical, ratio, format);
    FSurfaceSize = logical;
    // A new surface starts opaque black or fully transparent.
    FSurface.fill(opaque ? 0xFF000000u : 0u);
    FCanvas.SetTarget(&FSurface);
  }
  r = r.intersected(QRect(QPoint(0, 0), logical));
  if (r.isEmpty()) return;
  // A transparent surface has the area's device pixels cleared first, since Paint may leave some
  // of them untouched.
  if (!opaque) {
    const QRect d = DeviceRect(r, ratio).intersected(FSurface.rect());
    for (int y = d.top(); y <= d.bottom(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(FSurface.scanLine(y));
      std::fill(row + d.left(), row + d.left() + d.width(), 0u);
    }
  }
  FCanvas.ClearClip();
  // The clip keeps Paint inside r, so the rest of the surface keeps what an earlier paint left.
  FCanvas.SetClipRect(TRect::FromQRect(r));
  FLastPainted = TRect::FromQRect(r);
  Paint();
  FCanvas.ClearClip();
  ++FPaintCount;
}

const QImage& TControl::Snapshot() {
  // Everything is painted now, so nothing stays pending.
  FPending = QRegion();
  RenderArea(rect());
  return FSurface;
}

void TControl::Invalidate() {
  InvalidateRect(ClientRect());
}

void TControl::InvalidateRect(const TRect& r) {
  // Only the part inside the control is kept; an area wholly outside adds nothing.
  const QRect q = r.ToQRect().intersected(rect());
  if (q.isEmpty()) return;
  FPending += q;
  update(q);
}

void TControl::Update() {
  if (FPending.isEmpty()) return;
  // The pending region becomes its bounding rectangle: areas (0, 0, 10, 10) and (50, 0, 10, 10)
  // are painted as (0, 0, 60, 10).
  const QRect area = FPending.boundingRect();
  FPending = QRegion();
  RenderArea(area);
  // A hidden control still gets its surface rendered, but nothing is shown.
  if (isVisible()) {
    FInOwnRepaint = true;
    repaint(area);
    FInOwnRepaint = false;
  }
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::paintEvent(QPaintEvent* e) {
  // A paint asked for by Qt renders the event's area and takes it out of the pending region;
  // during Update's own repaint the surface is already rendered.
  if (!FInOwnRepaint) {
    FPending -= e->region();
    RenderArea(e->rect());
  }
  QPainter p(this);
  p.drawImage(QPointF(0, 0), FSurface);
}

void TControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The whole control is marked for painting before WMSize runs.
  Invalidate();
  WMSize();
}

void TControl::Changed() {
  if (OnChanged) OnChanged(this);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TControl::KeyDown(int& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TControl::KeyUp(int& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TControl::CMFontChanged() {
  Invalidate();
}

void TControl::SelectNext(bool forward) {
  QPointer<TControl> self(this);
  // Runs after the current event through a zero-delay timer; the QPointer skips it if the control
  // has been destroyed by then.
  QTimer::singleShot(0, this, [self, forward] {
    if (self) self->focusNextPrevChild(forward);
  });
}

void TControl::mousePressEvent(QMouseEvent* e) {
  // A graphic control on a form ignores the press, so Qt hands it on to the form.
  if (PassesPressToForm()) {
    e->ignore();
    return;
  }
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  // Any known button captures the pointer, but only the left one can start a click.
  FCaptured = true;
  if (b == mbLeft) FPressedInside = true;
  const QPoint p = e->position().toPoint();
  MouseDown(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TControl::mouseMoveEvent(QMouseEvent* e) {
  if (PassesPressToForm()) {
    e->ignore();
    return;
  }
  const QPoint p = e->position().toPoint();
  MouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TControl::mouseReleaseEvent(QMouseEvent* e) {
  if (PassesPressToForm()) {
    e->ignore();
    return;
  }
  TMouseButton b;
  if (!ButtonOf(e->button(), b)) return;
  // The capture ends only once no button is still held.
  if (e->buttons() == Qt::NoButton) FCaptured = false;
  const QPoint p = e->position().toPoint();
  // A click is a left press and release both inside the control.
  const bool click = b == mbLeft && FPressedInside && rect().contains(p);
  if (b == mbLeft) FPressedInside = false;
  QPointer<TControl> self(this);
  MouseUp(b, ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
  // The QPointer skips Click when the MouseUp handler destroyed the control.
  if (click && self) Click();
}

void TControl::keyPressEvent(QKeyEvent* e) {
  int key = VirtualKeyOf(e->key());
  const TShiftState shift = ShiftOf(e->modifiers(), Qt::NoButton);
  // Without WantArrows the arrows move the focus, right and down going forward.
  if (!WantArrows() && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
    // The dialog navigation takes the arrows.
    focusNextPrevChild(key == VK_RIGHT || key == VK_DOWN);
    return;
  }
  if (key != 0) {
    KeyDown(key, shift);
    // A KeyDown handler that sets the key to 0 swallows it, and no KeyPress follows.
    if (key == 0) return;
  }
  const QString text = e->text();
  // Only a single ASCII character reaches KeyPress; a key without a virtual key skips KeyDown but
  // may still get here.
  if (text.size() == 1 && text[0].unicode() < 0x80) {
    char c = static_cast<char>(text[0].unicode());
    KeyPress(c);
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    char c = '\r';
    KeyPress(c);
  }
}

void TControl::keyReleaseEvent(QKeyEvent* e) {
  // Auto-repeated releases are skipped, so KeyUp comes once for each real release, with 0 for keys
  // without a virtual key.
  if (e->isAutoRepeat()) return;
  int key = VirtualKeyOf(e->key());
  KeyUp(key, ShiftOf(e->modifiers(), Qt::NoButton));
}

void TControl::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  // The control is marked for a repaint before OnEnter runs.
  CMFocusChanged();
  if (OnEnter) OnEnter(this);
}

void TControl::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  CMFocusChanged();
  if (OnExit) OnExit(this);
}

void TControl::enterEvent(QEnterEvent* e) {
  QWidget::enterEvent(e);
  CMMouseEnter();
}

void TControl::leaveEvent(QEvent* e) {
  QWidget::leaveEvent(e);
  CMMouseLeave();
}

void TControl::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::EnabledChange) CMEnabledChanged();
}

bool TControl::event(QEvent* e) {
  // A new palette is read again when the colour follows the parent, and a new parent is followed
  // at once.
  if (e->type() == QEvent::PaletteChange && FParentColor) TakeParentColor();
  if (e->type() == QEvent::ParentChange) {
    if (FParentFont) TakeParentFont();
    if (FParentColor) TakeParentColor();
  }
  // Answering true marks the tooltip as handled, so no hint shows unless ShowHint is set.
  if (e->type() == QEvent::ToolTip && !FShowHint) return true;
  return QWidget::event(e);
}

TCustomControl::TCustomControl(QWidget* parent) : TControl(parent) {
  // Takes the focus both by Tab and by a click.
  setFocusPolicy(Qt::StrongFocus);
}

bool TCustomControl::TabStop() const {
  // True when the focus policy includes Tab focus.
  return focusPolicy() & Qt::TabFocus;
}

void TCustomControl::SetTabStop(bool value) {
  // Without a tab stop the control can still take the focus by a click.
  setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

TGraphicControl::TGraphicControl(QWidget* parent) : TControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Not opaque, so RenderArea gives it a surface with alpha.
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool TGraphicControl::PassesPressToForm() const {
  const QWidget* p = parentWidget();
  // True only when the parent is a top-level window.
  return p && p->isWindow();
}

}  // namespace tarnick
