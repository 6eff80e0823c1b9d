#pragma once

#include <string>

#include "toolkit/Controls.h"

namespace tarnick {

// The toolkit's plain panel: a child window with up to two bevel frames,
// its colour and an optional centred caption. It takes the presses on its
// own surface, so the form is never dragged through it. Made a tab stop, it
// shows the keyboard's focus with a dotted frame.
class TWinPanel : public TCustomControl {
 public:
  enum TBevelCut { bvNone, bvLowered, bvRaised };

  explicit TWinPanel(QWidget* parent);

  TBevelCut BevelOuter = bvRaised;
  TBevelCut BevelInner = bvNone;
  std::string Caption;

 protected:
  void Paint() override;
  void CMFocusChanged() override;
  void CMEnabledChanged() override;

 private:
  // The dotted frame: the keyboard is here, or was when the window around
  // was disabled (which takes it away until the window is enabled again).
  bool FFocusMark = false;
};

}  // namespace tarnick
