/*
 * Finds the screen area a window belongs to, by overlap or else by distance, and moves windows as
 * little as needed to keep them usable. PlaceInView tests the grip against every area first, and
 * only when no area holds it does it use AreaOf and Within to pull the window inside one area.
 * TopShowingSpan shifts a window taller than its area up or down to show one span.
 */
#include "engine/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace tarnick {

namespace {

// The product is taken in 64 bits so large rectangles cannot overflow; rectangles that only touch
// or lie apart give 0.
std::int64_t Overlap(const ScreenArea& a, const ScreenArea& b) {
  const std::int64_t w = std::min(a.Right(), b.Right()) - std::max(a.Left, b.Left);
  const std::int64_t h = std::min(a.Bottom(), b.Bottom()) - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Per axis the gap between facing edges, 0 where the rectangles overlap on it; the square is only
// used to rank areas.
std::int64_t SquaredGap(const ScreenArea& a, const ScreenArea& b) {
  const std::int64_t dx = std::max({0, a.Left - b.Right(), b.Left - a.Right()});
  const std::int64_t dy = std::max({0, a.Top - b.Bottom(), b.Top - a.Bottom()});
  return dx * dx + dy * dy;
}

// The start that keeps a span of `length` inside from..from+room, moved as
// little as possible; a span longer than the room starts where it does.
int Within(int start, int length, int from, int room) {
  // Start 900, length 300, room 0..1000: clamped to 0..700, it becomes 700.
  if (length >= room) return from;
  return std::clamp(start, from, from + room - length);
}

// Room kept around a control brought into view.
constexpr int SpanRoom = 8;

}  // namespace

bool ScreenArea::Contains(const ScreenArea& inner) const {
  return inner.Left >= Left && inner.Top >= Top && inner.Right() <= Right() &&
         inner.Bottom() <= Bottom();
}

ScreenArea AreaOf(const ScreenArea& window, const std::vector<ScreenArea>& areas) {
  if (areas.empty()) return {};
  const ScreenArea* best = &areas.front();
  // Only a positive overlap replaces the first area, and strict comparisons keep the earlier area
  // on ties.
  std::int64_t most = 0;
  for (const ScreenArea& a : areas)
    if (const std::int64_t o = Overlap(window, a); o > most) most = o, best = &a;
  if (most > 0) return *best;
  std::int64_t nearest = std::numeric_limits<std::int64_t>::max();
  for (const ScreenArea& a : areas)
    if (const std::int64_t d = SquaredGap(window, a); d < nearest) nearest = d, best = &a;
  return *best;
}

WindowPlace PlaceInView(WindowPlace place, int width, int height, const ScreenArea& grip,
                        const std::vector<ScreenArea>& areas) {
  if (areas.empty()) return place;
  const ScreenArea held{place.Left + grip.Left, place.Top + grip.Top, grip.Width, grip.Height};
  for (const ScreenArea& a : areas)
    if (a.Contains(held)) return place;
  const ScreenArea a = AreaOf({place.Left, place.Top, width, height}, areas);
  return {Within(place.Left, width, a.Left, a.Width), Within(place.Top, height, a.Top, a.Height)};
}

int TopShowingSpan(int top, int height, const ScreenArea& area, int spanTop, int spanBottom) {
  if (height <= area.Height) return top;
  // The span widened by SpanRoom on each side, cut to the window's own height.
  const int from = std::max(0, spanTop - SpanRoom), to = std::min(height, spanBottom + SpanRoom);
  if (top + from >= area.Top && top + to <= area.Bottom()) return top;
  int moved = top;
  if (top + to > area.Bottom()) moved = area.Bottom() - to;
  // Example: area top 0, height 600, window height 1000: the top ends between -400 and 0.
  if (moved + from < area.Top) moved = area.Top - from;
  // Never past the window's own edges: no empty band above or below it.
  return std::clamp(moved, area.Bottom() - height, area.Top);
}

}  // namespace tarnick
