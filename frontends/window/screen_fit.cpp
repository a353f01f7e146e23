/*
 * Computes sizes only, in integers: the screen's centred place in a window and the first scale of
 * a new window.
 */
#include "frontends/window/screen_fit.h"

#include <algorithm>

#include "platform/pc_constants.h"

namespace korvanta {

ScreenPlace fit_screen(int window_width, int window_height, int screen_width, int screen_height) {
  if (window_width <= 0 || window_height <= 0 || screen_width <= 0 || screen_height <= 0) return {};
  const int scale = std::min(window_width / screen_width, window_height / screen_height);
  ScreenPlace place;
  if (scale >= 1) {
    place.width = screen_width * scale;
    place.height = screen_height * scale;
  } else if (window_width * screen_height <= window_height * screen_width) {
    // Cross-multiplying compares the shapes without fractions. For 640x480 in a 500x400 window,
    // 240000 <= 256000, so the width limits and the place is 500x375.
    place.width = window_width;
    place.height = std::max(1, window_width * screen_height / screen_width);
  } else {
    place.height = window_height;
    place.width = std::max(1, window_height * screen_width / screen_height);
  }
  place.x = (window_width - place.width) / 2;
  place.y = (window_height - place.height) / 2;
  return place;
}

int starting_scale(int desktop_width, int desktop_height) {
  // A 1920x1080 desktop allows min(1728 / 640, 972 / 480) = 2.
  const int scale = std::min(desktop_width * 9 / 10 / kGraphicsWidth, desktop_height * 9 / 10 / kGraphicsHeight);
  return std::max(1, scale);
}

}  // namespace korvanta
