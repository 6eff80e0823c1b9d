/*
 * THintWindow is a frameless, always-on-top tool window that shows one hint string. The hint
 * machine first asks CalcHintRect for the text's size, moves that rectangle to the pointer, then
 * calls ActivateHint. ActivateHint stores the caption, keeps the window on the desktop, grabs the
 * screen beneath it and shows it. All painting goes through Render, which draws into an off-screen
 * surface that both paintEvent and Snapshot use.
 */
#include "toolkit/HintWindow.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "toolkit/Accessible.h"
#include "toolkit/Hint.h"

namespace tarnick {

// The tool-tip window type, together with the no-focus and input-transparent flags, means showing
// a hint never takes the focus or the pointer from the control beneath. FCanvas is built over
// FSurface, and Render points it at each new surface it makes.
THintWindow::THintWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput),
      FCanvas(&FSurface) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The widget attribute alone does not reach the platform's window: the
  // input flag gives it an empty input shape (X11) or region (Wayland), so
  // the pointer over the hint stays over the control beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Render covers every pixel, either with the erase fill or with black and the backdrop, so Qt
  // need not clear the widget first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  // The toolkit's hint font, a clear brush.
  FCanvas.Font.SetName("Tahoma");
  FCanvas.Font.SetHeight(-11);
  FCanvas.Font.SetColor(clInfoText);
  FCanvas.Brush.Style = bsClear;
}

THintWindow::~THintWindow() = default;

void THintWindow::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  update();
}

// DT_CALCRECT sets r to the laid-out text's size within maxWidth. The padding leaves room for
// Paint's 2-pixel inset: text 100×13 gives (0,0,106,15), and the window becomes 106×19 with a
// 102×15 text area.
TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
  TRect r = Rect(0, 0, maxWidth, 0);
  FCanvas.DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
  // Accessibility hears of the caption only when it changes.
  const bool renamed = hint != FCaption;
  FCaption = hint;
  if (renamed) NotifyAccessibleName(this);
  const int w = rect.Width();
  const int h = rect.Height() + 4;
  const TRect desk = TRect::FromQRect(THintMachine::Instance().Desktop());
  int x = rect.Left, y = rect.Top;
  // The bottom and right edges are clamped first, then the top and left, so a window larger than
  // the desktop keeps its top-left corner on it. For example, with a desktop right edge of 1024, x
  // 1000 and w 100, x becomes 924.
  if (y + h > desk.Bottom) y = desk.Bottom - h;
  if (x + w > desk.Right) x = desk.Right - w;
  if (x < desk.Left) x = desk.Left;
  if (y < desk.Top) y = desk.Top;
  // A window that does not erase shows what lay beneath it.
  QScreen* screen = QGuiApplication::screenAt(QPoint(x, y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  FBeneath = QImage();
  if (screen) {
    const QPoint origin = screen->geometry().topLeft();
    FBeneath = screen->grabWindow(0, x - origin.x(), y - origin.y(), w, h).toImage();
  }
  setGeometry(x, y, w, h);
  show();  // a tool tip window stays on top
  update();
}

void THintWindow::ReleaseHint() {
  hide();
}

TRect THintWindow::BoundsRect() const {
  return TRect::FromQRect(geometry());
}

// A separate canvas is used so FCanvas keeps its clear brush. Answering true makes Render skip the
// screen backdrop.
bool THintWindow::EraseBackground() {
  Canvas eraser(&FSurface);
  eraser.Brush.Color = FColor;
  eraser.Brush.Style = bsSolid;
  eraser.FillRect(Rect(0, 0, width(), height()));
  return true;
}

// The 2-pixel inset matches the padding CalcHintRect adds. A clear brush draws the text with no
// background box.
void THintWindow::Paint() {
  TRect r = Rect(0, 0, width(), height());
  r.Inflate(-2, -2);
  FCanvas.Brush.Style = bsClear;
  FCanvas.DrawText(FCaption, r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
}

// The size is at least 1×1, so the surface is never empty. The surface is rebuilt, and FCanvas
// retargeted, only when the size or pixel ratio changes.
void THintWindow::Render() {
  const QSize sz = size().expandedTo(QSize(1, 1));
  const qreal ratio = devicePixelRatioF();
  if (FSurfaceSize != sz || FSurface.devicePixelRatio() != ratio) {
    FSurface = MakeSurface(sz, ratio);
    FSurfaceSize = sz;
    FCanvas.SetTarget(&FSurface);
  }
  // Only a subclass that answers false gets this path: black first, so any part the grabbed image
  // does not cover stays black.
  if (!EraseBackground()) {
    FSurface.fill(Qt::black);
    if (!FBeneath.isNull()) {
      QPainter p(&FSurface);
      p.drawImage(0, 0, FBeneath);
    }
  }
  FCanvas.ClearClip();
  Paint();
}

const QImage& THintWindow::Snapshot() {
  Render();
  return FSurface;
}

// The finished surface is copied to the widget at its origin.
void THintWindow::paintEvent(QPaintEvent*) {
  Render();
  QPainter p(this);
  p.drawImage(QPointF(0, 0), FSurface);
}

}  // namespace tarnick
