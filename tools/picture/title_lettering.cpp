/*
 * Turns text into a mask of covered pixels by testing pixel centres against shapes given in letter
 * units. A table holds each letter's slanted strokes and rounded rings; lettering_mask places the
 * letters from left to right, maps pixels back into the glyph's own units and sets those that fall
 * in a stroke or ring. It finds its left edge through lettering_width_px, which uses the same
 * widths and gap, so measuring and drawing must change together.
 */
#include "tools/picture/title_lettering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvanta::art {
namespace {

constexpr double kStroke = 2.4;
constexpr double kLetterGapUnits = 1.5;

// One stroke with horizontal top and bottom edges: its centre runs from
// x_top to x_bottom, `width` wide measured across a pixel row.
struct Slant {
  double x_top, x_bottom, y_top, y_bottom, width;
};

// A rounded rectangle's outline, `thickness` wide.
struct Ring {
  double left, top, right, bottom, radius, thickness;
};

// Shapes must stay within 0 to width_units across and 0 to 10 down, since lettering_mask scans
// only about that box.
struct Glyph {
  char letter;
  double width_units;
  std::vector<Slant> slants;
  std::vector<Ring> rings;
};

Slant box(double left, double top, double right, double bottom) {
  return {(left + right) / 2, (left + right) / 2, top, bottom, right - left};
}

const std::vector<Glyph>& glyphs() {
  static const std::vector<Glyph> kGlyphs = {
      {'K', 7.2, {box(0, 0, kStroke, 10), {5.6, 1.9, 0, 6.4, 3.0}, {3.6, 5.7, 4.6, 10, 3.0}}, {}},
      {'O', 7.4, {}, {{0, 0, 7.4, 10, 3.2, kStroke}}},
      {'R', 7.0, {box(0, 0, kStroke, 10), {3.8, 5.6, 5.0, 10, 2.8}}, {{0, 0, 6.8, 6.0, 2.6, 2.3}}},
      {'V', 7.6, {{1.4, 3.8, 0, 10, 2.8}, {6.2, 3.8, 0, 10, 2.8}}, {}},
      {'A', 7.6, {{3.8, 1.4, 0, 10, 2.8}, {3.8, 6.2, 0, 10, 2.8}, box(1.6, 6.0, 6.0, 8.1)}, {}},
      {'N', 7.2, {box(0, 0, kStroke, 10), box(4.8, 0, 7.2, 10), {1.5, 5.7, 0, 10, 2.8}}, {}},
      {'T', 7.6, {box(0, 0, 7.6, kStroke), box(2.6, 0, 5.0, 10)}, {}},
  };
  return kGlyphs;
}

const Glyph* find_glyph(char letter) {
  for (const Glyph& glyph : glyphs()) {
    if (glyph.letter == letter) return &glyph;
  }
  return nullptr;
}

bool in_slant(const Slant& s, double u, double v) {
  if (v < s.y_top || v > s.y_bottom) return false;
  // Needs y_bottom greater than y_top. For K's upper arm at v = 3.2, t is 0.5 and the centre 3.75,
  // so u from 2.25 to 5.25 is inside.
  const double t = (v - s.y_top) / (s.y_bottom - s.y_top);
  const double centre = s.x_top + t * (s.x_bottom - s.x_top);
  return std::abs(u - centre) <= s.width / 2;
}

bool in_rounded_rect(double left, double top, double right, double bottom, double radius, double u, double v) {
  if (u < left || u > right || v < top || v > bottom) return false;
  // Limiting the radius to half the shorter side keeps each clamp's lower bound from passing its
  // upper one, as std::clamp requires. A ring thicker than its corner radius passes a negative
  // value here, which becomes a square inner corner.
  radius = std::max(0.0, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
  const double cx = std::clamp(u, left + radius, right - radius);
  const double cy = std::clamp(v, top + radius, bottom - radius);
  return (u - cx) * (u - cx) + (v - cy) * (v - cy) <= radius * radius;
}

bool in_ring(const Ring& r, double u, double v) {
  const double t = r.thickness;
  return in_rounded_rect(r.left, r.top, r.right, r.bottom, r.radius, u, v) &&
         !in_rounded_rect(r.left + t, r.top + t, r.right - t, r.bottom - t, r.radius - t, u, v);
}

bool in_glyph(const Glyph& glyph, double u, double v) {
  for (const Slant& s : glyph.slants) {
    if (in_slant(s, u, v)) return true;
  }
  for (const Ring& r : glyph.rings) {
    if (in_ring(r, u, v)) return true;
  }
  return false;
}

double glyph_width_units(char letter) {
  const Glyph* glyph = find_glyph(letter);
  // A character without a glyph still takes 4 units, which makes it a gap.
  return glyph ? glyph->width_units : 4.0;
}

}  // namespace

double lettering_width_px(std::string_view text, double unit_px) {
  double units = 0;
  for (char letter : text) units += glyph_width_units(letter);
  // KORVANTA has 59.2 units of letters and 7 gaps of 1.5, so 69.7 units, or 557.6 pixels at 8 per
  // unit.
  if (!text.empty()) units += kLetterGapUnits * static_cast<double>(text.size() - 1);
  return units * unit_px;
}

Mask lettering_mask(std::string_view text, double centre_x, double top, double unit_px) {
  Mask mask;
  double left = centre_x - lettering_width_px(text, unit_px) / 2;
  for (char letter : text) {
    const double width_units = glyph_width_units(letter);
    if (const Glyph* glyph = find_glyph(letter)) {
      const int x0 = static_cast<int>(std::floor(left));
      const int x1 = static_cast<int>(std::ceil(left + width_units * unit_px));
      const int y0 = static_cast<int>(std::floor(top));
      const int y1 = static_cast<int>(std::ceil(top + kLetterHeightUnits * unit_px));
      for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
          if (in_glyph(*glyph, (x + 0.5 - left) / unit_px, (y + 0.5 - top) / unit_px)) mask.set(x, y);
        }
      }
    }
    left += (width_units + kLetterGapUnits) * unit_px;
  }
  return mask;
}

}  // namespace korvanta::art
