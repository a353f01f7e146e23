// Where the PC's screen goes in a window of any size: scaled by the largest
// whole factor that fits, centred, the rest black (letterboxed), so every
// PC pixel is the same square of window pixels.
#pragma once

namespace korvanta {

struct ScreenPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenPlace&) const = default;
};

// The place of a `screen_width` x `screen_height` screen in the window. A
// window smaller than the screen shows it shrunk to fit, keeping its shape.
ScreenPlace fit_screen(int window_width, int window_height, int screen_width, int screen_height);

// The whole factor a new window starts at: the largest that keeps a
// 640x480 screen within nine tenths of the desktop, at least 1.
int starting_scale(int desktop_width, int desktop_height);

}  // namespace korvanta
