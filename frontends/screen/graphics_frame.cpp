/*
 * Unpacks the VGA's four bit planes into a colour number for each pixel, with the sixteen shown
 * colours kept beside them. GraphicsWatch compares raw plane bytes and colours, so an unchanged
 * screen is noticed without unpacking it. same_picture works on unpacked frames and goes by the
 * colours seen, so it can find two frames equal although the watch reported a change.
 */
#include "frontends/screen/graphics_frame.h"

#include <cstring>

#include "frontends/screen/colour_sgr.h"
#include "platform/bios/vga.h"

namespace korvanta {
namespace {

constexpr size_t kVisiblePlaneBytes = size_t{kPlaneLineBytes} * kGraphicsHeight;

std::array<Rgb, 16> shown_colours(const VgaState& vga) {
  std::array<Rgb, 16> colours{};
  for (uint8_t colour = 0; colour < 16; ++colour) colours[colour] = text_colour_rgb(vga, colour);
  return colours;
}

}  // namespace

bool GraphicsWatch::changed(const VgaState& vga) {
  std::array<Rgb, 16> colours = shown_colours(vga);
  // Before the first call planes_ is empty: the size test fails, both comparisons are skipped and
  // a change is reported.
  bool same = planes_.size() == kPlaneCount * kVisiblePlaneBytes;
  for (size_t i = 0; same && i < colours.size(); ++i) same = same_rgb(colours[i], colours_[i]);
  for (int plane = 0; same && plane < kPlaneCount; ++plane) {
    same = std::memcmp(planes_.data() + plane * kVisiblePlaneBytes, vga.planes[plane], kVisiblePlaneBytes) == 0;
  }
  if (same) return false;
  planes_.resize(kPlaneCount * kVisiblePlaneBytes);
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::memcpy(planes_.data() + plane * kVisiblePlaneBytes, vga.planes[plane], kVisiblePlaneBytes);
  }
  colours_ = colours;
  return true;
}

GraphicsFrame capture_graphics_frame(const VgaState& vga) {
  GraphicsFrame frame;
  frame.colours = shown_colours(vga);
  // Eight pixels a byte, bit n of the colour number from plane n, the most
  // significant bit the leftmost pixel.
  for (size_t offset = 0; offset < kVisiblePlaneBytes; ++offset) {
    // With bit 7 set in p0 and p2 alone, the leftmost pixel becomes 1 + 4 = 5.
    const uint8_t p0 = vga.planes[0][offset], p1 = vga.planes[1][offset];
    const uint8_t p2 = vga.planes[2][offset], p3 = vga.planes[3][offset];
    uint8_t* pixel = &frame.colour_numbers[offset * 8];
    for (int bit = 7; bit >= 0; --bit) {
      *pixel++ = static_cast<uint8_t>(((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) |
                                      (((p3 >> bit) & 1) << 3));
    }
  }
  return frame;
}

bool same_picture(const GraphicsFrame& a, const GraphicsFrame& b) {
  // Which colour number of `a` looks like which of `b`.
  std::array<std::array<bool, 16>, 16> alike{};
  // Worked out once for the 256 pairs, so that the pixel loop does a lookup instead of comparing
  // RGB values.
  for (size_t i = 0; i < 16; ++i) {
    for (size_t j = 0; j < 16; ++j) alike[i][j] = same_rgb(a.colours[i], b.colours[j]);
  }
  for (size_t i = 0; i < a.colour_numbers.size(); ++i) {
    if (!alike[a.colour_numbers[i]][b.colour_numbers[i]]) return false;
  }
  return true;
}

}  // namespace korvanta
