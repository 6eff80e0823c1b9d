/*
 * Checks PlaceInView, which brings a stored window position back into view of the given screen
 * areas, judged by the grip strip, and TopShowingSpan, which picks a top that shows a given span
 * of a window too tall for its screen. One window size and grip serve every case; only the screens
 * change.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/WindowPlacement.h"

namespace tarnick {
namespace {

// The main window: 400 x 570, held by the right half of its title strip
// (the bare strip and the four title buttons).
constexpr int W = 400, H = 570;
const ScreenArea Grip{200, 0, 200, 25};

const std::vector<ScreenArea> One{{0, 0, 1024, 768}};
const std::vector<ScreenArea> Two{{0, 0, 1024, 768}, {1024, 0, 1024, 768}};
const std::vector<ScreenArea> UnderPanel{{0, 32, 1024, 736}};
const std::vector<ScreenArea> Small{{0, 0, 640, 480}};
// 1366 x 768 at a scale of 1.5.
const std::vector<ScreenArea> Scaled{{0, 0, 910, 512}};
const std::vector<ScreenArea> Unequal{{0, 0, 1920, 1080}, {1920, 0, 1024, 768}};

TEST(WindowPlacementTest, StoredPlacesComeIntoView) {
  struct Case {
    const char* what;
    WindowPlace stored;
    const std::vector<ScreenArea>& areas;
    WindowPlace shown;
  } cases[] = {
      {"on the screen", {20, 20}, One, {20, 20}},
      {"off every screen", {3000, 20}, One, {624, 20}},
      {"far up and left", {-1000, -800}, One, {0, 0}},
      {"second monitor unplugged", {1300, 100}, One, {624, 100}},
      {"second monitor there", {1300, 100}, Two, {1300, 100}},
      {"partly off, its title strip on", {-10, 33}, One, {-10, 33}},
      {"partly off, its title buttons off", {900, 20}, One, {624, 20}},
      {"title strip above the top", {20, -5}, One, {20, 0}},
      {"under a top panel", {20, 10}, UnderPanel, {20, 32}},
      {"640x480, title strip on", {20, 20}, Small, {20, 20}},
      {"640x480, from a larger screen", {600, 700}, Small, {240, 0}},
      {"1.5x scale", {1300, 400}, Scaled, {510, 0}},
      {"nearest of two screens", {2000, 900}, Unequal, {1520, 510}},
      {"no screen known", {3000, 3000}, {}, {3000, 3000}},
  };
  // For example, "off every screen" moves left to 1024 - 400 = 624, and "nearest of two screens"
  // lands at 1920 - 400 = 1520, 1080 - 570 = 510 on the larger one. With no screen known the place
  // is kept.
  for (const Case& c : cases) {
    const WindowPlace shown = PlaceInView(c.stored, W, H, Grip, c.areas);
    EXPECT_EQ(shown, c.shown) << c.what << ": " << shown.Left << "," << shown.Top;
  }
}

TEST(WindowPlacementTest, AWindowTallerThanItsScreenShowsTheControlWithTheKeyboard) {
  const ScreenArea small = Small.front();
  struct Case {
    const char* what;
    int top;
    int spanTop, spanBottom;
    int shown;
  } cases[] = {
      // The start buttons (Panel3 442 + 72, 40 high) below the screen's end.
      {"start button", 20, 514, 554, 480 - 562},
      {"back to the title buttons", -82, 2, 22, 0},
      {"already in view", 20, 100, 140, 20},
      {"the last rows", 0, 560, 570, 480 - 570},
  };
  // "start button": 20 + 554 runs past 480, so the top becomes 480 - 562 = -82 and the span ends
  // at 472; the next case then starts from -82, where the title buttons at 2 are off, and gets 0.
  for (const Case& c : cases)
    EXPECT_EQ(TopShowingSpan(c.top, H, small, c.spanTop, c.spanBottom), c.shown) << c.what;
  // A window that fits stays where it is.
  EXPECT_EQ(TopShowingSpan(150, H, One.front(), 514, 554), 150);
}

}  // namespace
}  // namespace tarnick
