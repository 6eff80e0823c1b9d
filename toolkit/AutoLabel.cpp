/*
 * A graphic control that draws its caption at its top-left corner and sizes itself to fit it.
 * SetCaption and font changes measure again through AdjustBounds before they repaint. Paint fills
 * the client area with the label's colour unless it is transparent, then draws the text.
 */
#include "toolkit/AutoLabel.h"

#include "toolkit/Accessible.h"

namespace tarnick {

TAutoLabel::TAutoLabel(QWidget* parent) : TGraphicControl(parent) {}

void TAutoLabel::SetCaption(const std::string& caption) {
  // An unchanged caption costs no repaint and sends no name change to assistive technology.
  if (caption == FCaption) return;
  FCaption = caption;
  AdjustBounds();
  Invalidate();
  NotifyAccessibleName(this);
}

void TAutoLabel::SetTransparent(bool transparent) {
  if (transparent == FTransparent) return;
  FTransparent = transparent;
  Invalidate();
}

void TAutoLabel::CMFontChanged() {
  AdjustBounds();
  Invalidate();
}

void TAutoLabel::AdjustBounds() {
  Canvas& c = GetCanvas();
  c.Font = Font();
  // An empty caption is measured as one blank, so the label keeps a line's height at zero width.
  const TSize s = c.TextExtent(FCaption.empty() ? std::string(" ") : FCaption);
  SetBounds(Left(), Top(), FCaption.empty() ? 0 : s.cx, s.cy);
}

void TAutoLabel::Paint() {
  Canvas& c = GetCanvas();
  c.Brush.Color = Color();
  c.Brush.Style = FTransparent ? bsClear : bsSolid;
  c.FillRect(ClientRect());
  c.Font = Font();
  c.TextOut(0, 0, FCaption);
}

}  // namespace tarnick
