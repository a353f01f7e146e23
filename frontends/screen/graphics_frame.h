// The 640x480 16-colour picture as it looks: each pixel's colour number
// and the colour each number shows (attribute palette and colour table), so
// a palette fade changes only `colours`. The picture protocols draw from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios/vga_palette.h"
#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr int kGraphicsPixels = kGraphicsWidth * kGraphicsHeight;

struct GraphicsFrame {
  std::vector<uint8_t> colour_numbers = std::vector<uint8_t>(kGraphicsPixels);  // row by row
  std::array<Rgb, 16> colours{};

  Rgb pixel(int x, int y) const { return colours[colour_numbers[y * kGraphicsWidth + x]]; }
};

// Tells cheaply whether the picture may have changed since the last call:
// it keeps a copy of the visible plane bytes and the sixteen colours.
class GraphicsWatch {
 public:
  // True when the planes or the colours differ from the last call (and on
  // the first call); takes the new state as the one to compare against.
  bool changed(const VgaState& vga);

 private:
  std::vector<uint8_t> planes_;
  std::array<Rgb, 16> colours_{};
};

GraphicsFrame capture_graphics_frame(const VgaState& vga);

// True when the two frames look the same pixel for pixel, whatever the
// colour numbers (a picture drawn while every colour is black looks black).
bool same_picture(const GraphicsFrame& a, const GraphicsFrame& b);

}  // namespace korvanta
