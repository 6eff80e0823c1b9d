/*
 * Outlines and fills the client area with the shape's own Pen and Brush.
 */
#include "toolkit/RectShape.h"

namespace tarnick {

TRectShape::TRectShape(QWidget* parent) : TGraphicControl(parent) {}

void TRectShape::Paint() {
  Canvas& c = GetCanvas();
  c.Pen = Pen;
  c.Brush = Brush;
  c.Rectangle(ClientRect());
}

}  // namespace tarnick
