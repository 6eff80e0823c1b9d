/*
 * Keeps a form reachable on the current screens by passing the screens' available areas to the
 * engine's placement functions. The constructor connects to screen and focus signals with FWatch
 * as context, so the connections end when the object does. Screen changes are coalesced into one
 * later KeepInView, and a focus move may shift a tall form vertically. Where WindowPlaceKnown is
 * false, moves pass through unchanged.
 */
#include "toolkit/FormPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace tarnick {

namespace {

ScreenArea AreaFrom(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

bool WindowPlaceKnown() {
  // Matches any platform plugin name that starts with wayland, e.g. wayland-egl.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::vector<ScreenArea> AvailableAreas() {
  std::vector<ScreenArea> areas;
  QScreen* primary = QGuiApplication::primaryScreen();
  // The primary comes first, then the rest in Qt's order; the result is empty when there are no
  // screens.
  if (primary) areas.push_back(AreaFrom(primary->availableGeometry()));
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) areas.push_back(AreaFrom(s->availableGeometry()));
  return areas;
}

TFormPlacement::TFormPlacement(QWidget& form, const QRect& grip)
    : FForm(form), FGrip(AreaFrom(grip)), FWatch(std::make_unique<QObject>()) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  // Without a QApplication instance nothing is connected, and the form is placed only through
  // explicit calls.
  if (!app) return;
  for (QScreen* s : QGuiApplication::screens()) WatchScreen(s);
  QObject::connect(app, &QGuiApplication::screenAdded, FWatch.get(), [this](QScreen* s) {
    WatchScreen(s);
    ScreensChanged();
  });
  QObject::connect(app, &QGuiApplication::screenRemoved, FWatch.get(),
                   [this](QScreen*) { ScreensChanged(); });
  QObject::connect(app, &QApplication::focusChanged, FWatch.get(),
                   [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

TFormPlacement::~TFormPlacement() = default;

void TFormPlacement::WatchScreen(QObject* screen) {
  QObject::connect(static_cast<QScreen*>(screen), &QScreen::availableGeometryChanged, FWatch.get(),
                   [this] { ScreensChanged(); });
}

void TFormPlacement::ScreensChanged() {
  // Several changes come at once (a monitor and the desktop's size); the
  // screens are read when they have all been told.
  if (FPending) return;
  FPending = true;
  QTimer::singleShot(0, FWatch.get(), [this] {
    FPending = false;
    KeepInView();
  });
}

void TFormPlacement::MoveInView(QPoint place) {
  if (!WindowPlaceKnown()) {
    FForm.move(place);
    return;
  }
  const WindowPlace shown =
      PlaceInView({place.x(), place.y()}, FForm.width(), FForm.height(), FGrip, AvailableAreas());
  FForm.move(shown.Left, shown.Top);
}

void TFormPlacement::KeepInView() {
  if (WindowPlaceKnown()) MoveInView(FForm.pos());
}

void TFormPlacement::FocusMoved(QWidget* now) {
  if (!now || now->window() != &FForm || !WindowPlaceKnown()) return;
  // The focused control's top-left in form coordinates; the span from at.y() to its bottom is what
  // must be shown.
  const QPoint at = now->mapTo(&FForm, QPoint(0, 0));
  const ScreenArea area =
      AreaOf({FForm.x(), FForm.y(), FForm.width(), FForm.height()}, AvailableAreas());
  const int top = TopShowingSpan(FForm.y(), FForm.height(), area, at.y(), at.y() + now->height());
  if (top != FForm.y()) FForm.move(FForm.x(), top);
}

}  // namespace tarnick
