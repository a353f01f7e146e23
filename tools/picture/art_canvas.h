// Drawing helpers for the title art, which names its colours as
// platform/text_colours.h does: ordered dithering, shapes filled by pixel
// centre, a coverage mask and a small repeatable random source.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/text_colours.h"
#include "tools/picture/colour_picture.h"

namespace korvanta::art {

// Levels of the 4x4 ordered dither: 0 shows only the first colour, 16 only
// the second. The pattern repeats every four pixels, so a row of one level
// packs into equal plane bytes.
inline constexpr int kDitherLevels = 16;
uint8_t dither(uint8_t first, uint8_t second, int level, int x, int y);

// The level (0-16) of `position` between `start` and `end`, clamped.
int ramp_level(double position, double start, double end);

// Which pixels a shape covers, for outlines and shadows.
class Mask {
 public:
  Mask() : bits_(size_t{kPictureWidth} * kPictureHeight, 0) {}
  bool at(int x, int y) const {
    return ColourPicture::contains(x, y) && bits_[size_t(y) * kPictureWidth + size_t(x)] != 0;
  }
  void set(int x, int y) {
    if (ColourPicture::contains(x, y)) bits_[size_t(y) * kPictureWidth + size_t(x)] = 1;
  }
  // The pixels within `radius` (a square) of a covered pixel.
  Mask grown(int radius) const;

 private:
  std::vector<uint8_t> bits_;
};

// Paints the pixels the mask covers, moved by (shift_x, shift_y), with the
// colour paint(x, y) gives for each.
void paint_mask(ColourPicture& picture, const Mask& mask, int shift_x, int shift_y,
                const std::function<uint8_t(int, int)>& paint);

void fill_rect(ColourPicture& picture, int left, int top, int width, int height, uint8_t colour);
// A disc of pixel centres within `radius` of (centre_x, centre_y).
void fill_disc(ColourPicture& picture, double centre_x, double centre_y, double radius, uint8_t colour);
// A polygon by the even-odd rule over pixel centres.
struct Point {
  double x, y;
};
void fill_polygon(ColourPicture& picture, const std::vector<Point>& corners, uint8_t colour);

// A small generator with a fixed sequence, so the art is the same on every
// build and host.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed != 0 ? seed : 1) {}
  uint32_t next();
  // Uniform in [low, high].
  int between(int low, int high);
  double unit();  // [0, 1)

 private:
  uint32_t state_;
};

}  // namespace korvanta::art
