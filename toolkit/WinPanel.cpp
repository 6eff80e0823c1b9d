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
  // A panel that takes the keyboard shows it as a button does: a dotted
  // frame inside its bevels.
  if (FFocusMark) {
    r.Inflate(-2, -2);
    if (r.Width() > 2 && r.Height() > 2) c.DrawFocusRect(r);
  }
}

void TWinPanel::CMFocusChanged() {
  // Only a tab stop shows it: a click on a control of a panel gives the
  // panel the keyboard too. A window disabled around the panel keeps its
  // look while it waits.
  FFocusMark = TabStop() && (hasFocus() || (FFocusMark && !isEnabled() && Enabled()));
  Invalidate();
}

void TWinPanel::CMEnabledChanged() {
  if (isEnabled() && !hasFocus()) FFocusMark = false;
  Invalidate();
}

}  // namespace tarnick
