/*
 * Checks the window's size arithmetic: where a screen goes inside a window of a given size, and at
 * which whole scale a new window starts on a given desktop.
 */
#include "frontends/window/screen_fit.h"

#include <gtest/gtest.h>

namespace korvanta {
namespace {

// Margins and shrunk sizes round down. At 1919x1000 the scale is 2, and (1919 - 1280) / 2 gives
// 319. At 500x1000 the width sets the size: 400 * 500 / 640 gives 312 lines, with (1000 - 312) / 2
// = 344 above. A window without width gives an empty place.
TEST(ScreenFit, TheScreenTakesTheLargestWholeScaleCentredInTheWindow) {
  struct Case {
    int window_width, window_height, screen_width, screen_height;
    ScreenPlace place;
  };
  constexpr Case kCases[] = {
      {1280, 960, 640, 400, {0, 80, 1280, 800}},  // text mode in a window made for 480 lines
      {1300, 1000, 640, 480, {10, 20, 1280, 960}},
      {1919, 1000, 640, 400, {319, 100, 1280, 800}},
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {800, 600, 640, 480, {80, 60, 640, 480}},
      // Smaller than the screen: shrunk to fit, its shape kept.
      {320, 240, 640, 480, {0, 0, 320, 240}},
      {500, 1000, 640, 400, {0, 344, 500, 312}},
      {0, 480, 640, 480, {0, 0, 0, 0}},
  };
  for (const Case& item : kCases) {
    EXPECT_EQ(fit_screen(item.window_width, item.window_height, item.screen_width, item.screen_height), item.place)
        << item.window_width << "x" << item.window_height << " for " << item.screen_width << "x" << item.screen_height;
  }
}

// On 1280x1024 a doubled screen would take the full width, and 1 is expected. The scale stays 1
// even on a 600-wide desktop.
TEST(ScreenFit, ANewWindowStartsAtTheLargestScaleTheDesktopHolds) {
  struct Case {
    int desktop_width, desktop_height, scale;
  };
  constexpr Case kCases[] = {{1920, 1080, 2}, {1280, 1024, 1}, {3840, 2160, 4}, {600, 400, 1}};
  for (const Case& item : kCases) {
    EXPECT_EQ(starting_scale(item.desktop_width, item.desktop_height), item.scale)
        << item.desktop_width << "x" << item.desktop_height;
  }
}

}  // namespace
}  // namespace korvanta
