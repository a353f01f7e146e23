// The kit's window as the X server shows it, read over a connection of the
// test's own: no read-back through the window, which would send the
// picture again. Include it last: Xlib's macros (None, Bool, Status) would
// change names in headers after it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvanta {

using Pixels = std::vector<uint32_t>;

// Reads parts of the window titled "KORVANTA" as the server shows them.
class ServerReader {
 public:
  ServerReader() : display_(XOpenDisplay(nullptr)) {}
  ~ServerReader() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  // The window's pixels of a `width` x `height` area at (x, y), row by row.
  std::optional<Pixels> read(int x, int y, int width, int height) {
    if (display_ == nullptr || !find_window()) return std::nullopt;
    XImage* image = XGetImage(display_, window_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    Pixels pixels(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        pixels[static_cast<std::size_t>(row) * width + column] =
            static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF;
      }
    }
    XDestroyImage(image);
    return pixels;
  }

 private:
  bool find_window() {
    if (window_ != 0) return true;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return false;
    for (unsigned i = 0; i < count && window_ == 0; ++i) {
      char* name = nullptr;
      if (XFetchName(display_, children[i], &name) != 0 && name != nullptr) {
        if (std::string(name) == "KORVANTA") window_ = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return window_ != 0;
  }

  Display* display_;
  Window window_ = 0;
};

}  // namespace korvanta
