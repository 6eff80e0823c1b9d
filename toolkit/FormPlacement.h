#pragma once

#include <QPoint>
#include <QRect>

#include <memory>
#include <vector>

#include "engine/WindowPlacement.h"

class QObject;
class QWidget;

namespace tarnick {

// Whether the platform tells and sets a top-level window's place (Wayland
// does neither: a window there is at 0,0 to itself).
bool WindowPlaceKnown();

// The screens' available areas, the primary first.
std::vector<ScreenArea> AvailableAreas();

// Keeps a top-level form within reach (PlaceInView): its place brought
// into view when it is set and whenever a screen comes, goes or changes its
// available area; a form taller than its screen is moved to show the
// control that takes the keyboard (TopShowingSpan). Does nothing where the
// platform does not place windows.
class TFormPlacement {
 public:
  // `grip`: the part of the form to take hold of it by, in its coordinates.
  TFormPlacement(QWidget& form, const QRect& grip);
  ~TFormPlacement();
  TFormPlacement(const TFormPlacement&) = delete;
  TFormPlacement& operator=(const TFormPlacement&) = delete;

  // Moves the form to `place`, brought into view.
  void MoveInView(QPoint place);
  // Brings the form into view from where it is.
  void KeepInView();

 private:
  void WatchScreen(QObject* screen);
  void ScreensChanged();
  void FocusMoved(QWidget* now);
  QWidget& FForm;
  ScreenArea FGrip;
  // The context of the connections: they end with this object.
  std::unique_ptr<QObject> FWatch;
  bool FPending = false;
};

}  // namespace tarnick
