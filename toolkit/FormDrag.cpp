/*
 * Drags a frameless window from mouse events the window forwards: a left press first asks the
 * platform for a system move, and only if that is refused records the pointer-to-window offset
 * that MouseMove then applies until release.
 */
#include "toolkit/FormDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tarnick {

bool TFormDrag::MousePress(QWidget& window, QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return false;
  QWindow* handle = window.windowHandle();
  if (handle && handle->startSystemMove()) return true;
  FDragging = true;
  FOffset = e->globalPosition().toPoint() - window.pos();
  return true;
}

bool TFormDrag::MouseMove(QWidget& window, QMouseEvent* e) {
  if (!FDragging || !(e->buttons() & Qt::LeftButton)) return false;
  window.move(e->globalPosition().toPoint() - FOffset);
  return true;
}

bool TFormDrag::MouseRelease(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return false;
  const bool was = FDragging;
  FDragging = false;
  return was;
}

}  // namespace tarnick
