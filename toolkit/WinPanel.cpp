#include "toolkit/WinPanel.h"

#include <utility>

namespace tarnick {

TWinPanel::TWinPanel(QWidget* parent) : TCustomControl(parent) {
  SetTabStop(false);
}

void TWinPanel::Paint() {
  Canvas& c = GetCanvas();
  TRect r = ClientRect();
  auto frame = [&](TBevelCut cut) {
    if (cut == bvNone) return;
    TColor hi = clBtnHighlight, sh = clBtnShadow;
    if (cut == bvLowered) std::swap(hi, sh);
    Frame3D(c, r, hi, sh);
  };
  frame(BevelOuter);
  frame(BevelInner);
  c.Brush.Color = Color();
  c.Brush.Style = bsSolid;
  c.FillRect(r);
  if (!Caption.empty()) {
    c.Font = Font();
    c.Brush.Style = bsClear;
    TRect text = r;
    c.DrawText(Caption, text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  }
}

}  // namespace tarnick
