/*
 * Draws simple shapes into a colour picture and supplies the patterns and numbers to vary them.
 * The shape functions work out which pixels they cover and leave clipping to ColourPicture::set
 * and Mask::set. Colour mixing takes two steps: ramp_level turns a position into a level, and
 * dither picks one of two colours for a pixel at that level.
 */
#include "tools/picture/art_canvas.h"

#include <algorithm>
#include <cmath>

namespace korvanta::art {
namespace {

// Each threshold from 0 to 15 occurs once, so level n turns n of the 16 pixels in a block to the
// second colour.
constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

}  // namespace

uint8_t dither(uint8_t first, uint8_t second, int level, int x, int y) {
  return kBayer4[y & 3][x & 3] < level ? second : first;
}

// Position 25 between 0 and 100 gives level 4. `start` may be greater than `end` for a falling
// ramp, but the two must differ.
int ramp_level(double position, double start, double end) {
  const double t = (position - start) / (end - start);
  return std::clamp(static_cast<int>(std::lround(t * kDitherLevels)), 0, kDitherLevels);
}

// Writes into a separate mask, so newly covered pixels do not grow again in the same pass. Radius
// 1 turns a lone pixel into a 3x3 square.
Mask Mask::grown(int radius) const {
  Mask result;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (!at(x, y)) continue;
      for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) result.set(x + dx, y + dy);
      }
    }
  }
  return result;
}

void paint_mask(ColourPicture& picture, const Mask& mask, int shift_x, int shift_y,
                const std::function<uint8_t(int, int)>& paint) {
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // `paint` gets the place in the picture, not in the mask, so a dither pattern does not move
      // with the shift.
      if (mask.at(x - shift_x, y - shift_y)) picture.set(x, y, paint(x, y));
    }
  }
}

void fill_rect(ColourPicture& picture, int left, int top, int width, int height, uint8_t colour) {
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) picture.set(x, y, colour);
  }
}

void fill_disc(ColourPicture& picture, double centre_x, double centre_y, double radius, uint8_t colour) {
  const int top = static_cast<int>(std::floor(centre_y - radius));
  const int bottom = static_cast<int>(std::ceil(centre_y + radius));
  for (int y = top; y <= bottom; ++y) {
    // The bounds are a little too wide on purpose; the distance test below decides.
    for (int x = static_cast<int>(centre_x - radius) - 1; x <= centre_x + radius + 1; ++x) {
      const double dx = x + 0.5 - centre_x;
      const double dy = y + 0.5 - centre_y;
      if (dx * dx + dy * dy <= radius * radius) picture.set(x, y, colour);
    }
  }
}

void fill_polygon(ColourPicture& picture, const std::vector<Point>& corners, uint8_t colour) {
  if (corners.size() < 3) return;
  double top = corners[0].y, bottom = corners[0].y;
  for (const Point& p : corners) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  for (int y = std::max(0, static_cast<int>(top)); y <= std::min<int>(kPictureHeight - 1, static_cast<int>(bottom));
       ++y) {
    const double centre_y = y + 0.5;
    std::vector<double> crossings;
    for (size_t i = 0; i < corners.size(); ++i) {
      const Point& a = corners[i];
      const Point& b = corners[(i + 1) % corners.size()];
      // Counting one end of an edge but not the other makes a corner shared by two edges count
      // correctly, and skips level edges, which would divide by zero below.
      if ((a.y <= centre_y) == (b.y <= centre_y)) continue;
      crossings.push_back(a.x + (centre_y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Crossings at 2.0 and 5.0 fill pixels 2, 3 and 4. A neighbour that starts at 5.0 begins
      // with pixel 5, so shapes sharing an edge neither overlap nor leave a gap.
      for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5)); x + 0.5 < crossings[i + 1]; ++x) {
        picture.set(x, y, colour);
      }
    }
  }
}

// A state of zero would stay zero for good, which is why the constructor replaces a zero seed.
uint32_t Random::next() {
  // xorshift32
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

// `low` must not be above `high`. For 3 to 5 the remainder is 0 to 2.
int Random::between(int low, int high) {
  return low + static_cast<int>(next() % static_cast<uint32_t>(high - low + 1));
}

// Keeps the upper 24 bits and divides by 2 to the 24th, so the result stays below 1.
double Random::unit() { return (next() >> 8) / 16777216.0; }

}  // namespace korvanta::art
