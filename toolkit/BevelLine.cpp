/*
 * Paints a two-pixel groove, the shadow first and the highlight beside it, across the control's
 * width or down its height, on the parent's background.
 */
#include "toolkit/BevelLine.h"

namespace tarnick {

TBevelLine::TBevelLine(QWidget* parent, bool vertical)
    : TGraphicControl(parent), Vertical(vertical) {}

void TBevelLine::Paint() {
  Canvas& c = GetCanvas();
  c.Brush.Color = ParentBackground();
  c.Brush.Style = bsSolid;
  c.FillRect(ClientRect());
  c.Pen.Width = 1;
  for (int i = 0; i < 2; ++i) {
    // The shadow goes in the first column or row, the highlight in the second.
    c.Pen.Color = i == 0 ? clBtnShadow : clBtnHighlight;
    if (Vertical) {
      c.MoveTo(i, 0);
      c.LineTo(i, Height());
    } else {
      c.MoveTo(0, i);
      c.LineTo(Width(), i);
    }
  }
}

}  // namespace tarnick
