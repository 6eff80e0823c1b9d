#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

namespace tarnick {

// Moves a window without a frame by a press on its bare surface, as a
// caption would: the platform's own move where it has one, else by the
// pointer's delta while the left button is held. The window passes its
// mouse events here; child windows take their own presses and never do.
class TFormDrag {
 public:
  // Each answers whether the event belonged to the drag.
  bool MousePress(QWidget& window, QMouseEvent* e);
  bool MouseMove(QWidget& window, QMouseEvent* e);
  bool MouseRelease(QMouseEvent* e);

 private:
  bool FDragging = false;
  QPoint FOffset;  // pointer position minus window position
};

}  // namespace tarnick
