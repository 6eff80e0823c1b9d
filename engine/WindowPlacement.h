#pragma once

#include <vector>

namespace tarnick {

// A rectangle of the desktop in logical pixels: a screen's available area,
// a window, a part of a window.
struct ScreenArea {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
  bool Contains(const ScreenArea& inner) const;
  friend bool operator==(const ScreenArea&, const ScreenArea&) = default;
};

// A window's top-left corner on the desktop.
struct WindowPlace {
  int Left = 0;
  int Top = 0;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Where a window of `width` x `height` put at `place` is shown, given the
// screens' available areas (the primary first).
//
// A window whose `grip` (the part to take hold of it by: its title strip
// with its buttons, in window coordinates) lies wholly on one area stays
// where it was put, even partly off the screen. Any other is moved whole
// into the area it overlaps most (else the nearest, else the primary): as
// little as needed, and, where it is larger than the area, with its top and
// left at the area's, so its title strip shows. Without any area the place
// stays.
WindowPlace PlaceInView(WindowPlace place, int width, int height, const ScreenArea& grip,
                        const std::vector<ScreenArea>& areas);

// The area of `areas` a window shows on: the one it overlaps most, else the
// nearest, else the first; nothing (Width 0) when there is none.
ScreenArea AreaOf(const ScreenArea& window, const std::vector<ScreenArea>& areas);

// The top of a window taller than its area that shows the span spanTop to
// spanBottom (window coordinates; a control with the keyboard) with a
// little room around it: the least move from `top`, never past the window's
// own top or bottom edge. A window that fits its area keeps its top.
int TopShowingSpan(int top, int height, const ScreenArea& area, int spanTop, int spanBottom);

}  // namespace tarnick
