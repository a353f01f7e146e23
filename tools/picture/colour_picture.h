// A title picture as the tools draw it: 640x480 colour numbers 0-15, and the
// picture stream the title-picture format compresses (scan lines from the
// top, each four plane lines of 80 bytes in the plane order 2, 1, 0, 3).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/bios/vga.h"

namespace korvanta {

inline constexpr int kPictureWidth = kGraphicsWidth;
inline constexpr int kPictureHeight = kGraphicsHeight;
// One scan line in the stream: four plane lines.
inline constexpr int kStreamScanLineBytes = kPlaneCount * kPlaneLineBytes;
// A full screen: 480 scan lines.
inline constexpr int kPictureStreamBytes = kPictureHeight * kStreamScanLineBytes;
// The planes whose lines follow one another within a scan line.
inline constexpr std::array<int, kPlaneCount> kStreamPlaneOrder = {2, 1, 0, 3};

class ColourPicture {
 public:
  ColourPicture() : pixels_(size_t{kPictureWidth} * kPictureHeight, 0) {}

  // The colour number at (x, y); 0 off the picture.
  uint8_t at(int x, int y) const { return contains(x, y) ? pixels_[size_t(y) * kPictureWidth + size_t(x)] : 0; }
  // Sets a pixel to the low four bits of `colour`; off the picture nothing
  // happens, so drawing code may clip by simply drawing.
  void set(int x, int y, uint8_t colour) {
    if (contains(x, y)) pixels_[size_t(y) * kPictureWidth + size_t(x)] = colour & 0x0F;
  }
  static bool contains(int x, int y) { return x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight; }

  bool operator==(const ColourPicture&) const = default;

 private:
  std::vector<uint8_t> pixels_;
};

// The picture stream of a whole screen: kPictureStreamBytes bytes.
std::vector<uint8_t> picture_stream(const ColourPicture& picture);

}  // namespace korvanta
