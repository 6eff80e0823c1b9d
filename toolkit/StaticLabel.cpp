/*
 * TStaticLabel draws Caption on one line over its parent's background colour. When loading ends
 * with AutoSize set, Loaded resizes it to its text's width, measured on a one-pixel scratch image
 * with the control's font.
 */
#include "toolkit/StaticLabel.h"

namespace tarnick {

TStaticLabel::TStaticLabel(QWidget* parent, const std::string& caption)
    : TGraphicControl(parent), Caption(caption) {}

void TStaticLabel::AdjustBounds() {
  QImage scratch(1, 1, QImage::Format_RGB32);
  Canvas c(&scratch);
  c.Font = Font();
  const int w = c.TextWidth(Caption);
  // Only the width changes. For example, a right-justified label at Left 100, Width 80, with text
  // 60 wide, moves to 120 and keeps its right edge at 180.
  const int left = Alignment == taRightJustify ? Left() + Width() - w : Left();
  SetBounds(left, Top(), w, Height());
}

void TStaticLabel::Loaded() {
  if (AutoSize) AdjustBounds();
}

void TStaticLabel::Paint() {
  Canvas& c = GetCanvas();
  c.Brush.Color = ParentBackground();
  c.Brush.Style = bsSolid;
  c.FillRect(ClientRect());
  c.Font = Font();
  c.Brush.Style = bsClear;
  TRect r = ClientRect();
  unsigned align = Alignment == taRightJustify ? DT_RIGHT
                   : Alignment == taCenter     ? DT_CENTER
                                               : DT_LEFT;
  c.DrawText(Caption, r, DT_SINGLELINE | DT_NOPREFIX | align);
}

}  // namespace tarnick
