// The second title picture: the sun setting into the sea behind an island
// and a sailing boat, in a tiled frame, the lettering on a framed panel.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/picture/art_canvas.h"
#include "tools/picture/title_art.h"
#include "tools/picture/title_lettering.h"

namespace korvanta {
namespace {

using namespace art;

// The scene inside the frame.
constexpr int kInnerLeft = 24, kInnerTop = 24;
// The ends are exclusive: the scene covers x 24 to 615 and y 24 to 455.
constexpr int kInnerRight = kPictureWidth - 24, kInnerBottom = kPictureHeight - 24;
constexpr int kHorizonY = 300;
constexpr double kSunX = 320, kSunRadius = 96;
constexpr double kTitleTop = 50, kTitleUnitPx = 6.2;

bool inside_scene(int x, int y) { return x >= kInnerLeft && x < kInnerRight && y >= kInnerTop && y < kInnerBottom; }

// Clips to the scene, so shapes that run past its edge cannot paint over the frame, which is
// already drawn.
void set_in_scene(ColourPicture& picture, int x, int y, uint8_t colour) {
  if (inside_scene(x, y)) picture.set(x, y, colour);
}

// Evening sky: deep blue above, through magenta and red to a glow of
// light red and yellow over the sea.
uint8_t sky(int x, int y) {
  struct Band {
    int top, bottom;
    uint8_t upper, lower;
  };
  // Each band starts with the colour the one above ends in. The last runs on below the horizon, so
  // at y = 299 its ramp from 275 to 340 is little more than a third done.
  constexpr Band kBands[] = {
      {0, 150, kBlue, kMagenta},
      {150, 205, kMagenta, kRed},
      {205, 255, kRed, kLightRed},
      {255, 340, kLightRed, kYellow},
  };
  for (const Band& band : kBands) {
    // The first band whose bottom lies below y wins, so the table must stay sorted from top to
    // bottom; y = 150 already belongs to the second.
    if (y < band.bottom) return dither(band.upper, band.lower, ramp_level(y, band.top + 20, band.bottom), x, y);
  }
  return kYellow;
}

// A disc with bands cut from its lower half, wider towards the horizon.
bool in_sun(double x, double y) {
  const double dx = x - kSunX, dy = y - kHorizonY;
  if (dx * dx + dy * dy > kSunRadius * kSunRadius || y >= kHorizonY) return false;
  // The cuts start 52 rows above the horizon, one every 13 rows, and grow from 1.5 towards 7.5
  // rows. At y = 280.5, below is 32.5, which is 6.5 into its period against a gap of 5.25, so it
  // is sun; 274.5 is only 0.5 into the same period and is cut.
  const double below = y - (kHorizonY - 52);
  if (below < 0) return true;
  const double period = 13;
  const double gap = 1.5 + below / 52 * 6;
  return std::fmod(below, period) >= gap;
}

void draw_sky_and_sun(ColourPicture& picture) {
  for (int y = kInnerTop; y < kHorizonY; ++y) {
    for (int x = kInnerLeft; x < kInnerRight; ++x) {
      uint8_t colour = sky(x, y);
      // Testing pixel centres keeps the disc symmetric about x = 320. The sun is white down to row
      // 230 and yellow below, and its cuts keep the sky colour already chosen.
      if (in_sun(x + 0.5, y + 0.5)) colour = y < kHorizonY - kSunRadius * 0.72 ? kWhite : kYellow;
      picture.set(x, y, colour);
    }
  }
}

// Long thin clouds lit from below.
void draw_clouds(ColourPicture& picture) {
  struct Cloud {
    double x, y, half_width, half_height;
    uint8_t colour, underside;
  };
  constexpr Cloud kClouds[] = {
      {170, 168, 120, 5, kLightMagenta, kMagenta}, {470, 146, 130, 6, kLightMagenta, kMagenta},
      {300, 236, 190, 3.5, kMagenta, kRed},        {540, 262, 70, 3, kMagenta, kRed},
      {110, 250, 60, 2.5, kMagenta, kRed},         {400, 186, 70, 3, kLightMagenta, kMagenta},
  };
  for (const Cloud& cloud : kClouds) {
    for (int y = static_cast<int>(cloud.y - cloud.half_height); y <= cloud.y + cloud.half_height; ++y) {
      for (int x = static_cast<int>(cloud.x - cloud.half_width); x <= cloud.x + cloud.half_width; ++x) {
        const double u = (x - cloud.x) / cloud.half_width, v = (y - cloud.y) / cloud.half_height;
        // Trims the bounding box to an ellipse. v grows downwards, so the underside gets the lower
        // part: rows 170 to 173 for the cloud centred on y = 168.
        if (u * u + v * v > 1) continue;
        set_in_scene(picture, x, y, v > 0.35 ? cloud.underside : cloud.colour);
      }
    }
  }
}

void draw_birds(ColourPicture& picture) {
  struct Bird {
    int x, y, span;
  };
  constexpr Bird kBirds[] = {{420, 200, 9}, {446, 190, 7}, {462, 208, 6}, {244, 142, 8}, {264, 134, 6}};
  for (const Bird& bird : kBirds) {
    for (int dx = -bird.span; dx <= bird.span; ++dx) {
      // The wing climbs from the body, then droops to the tip: for a span of 9 the lift is 0, 0,
      // 1, 1 at distances 0 to 3, then 2 up to 6 and 1 up to 9.
      const int lift =
          std::abs(dx) < bird.span / 2 ? std::abs(dx) / 2 : bird.span / 4 - (std::abs(dx) - bird.span / 2) / 3;
      set_in_scene(picture, bird.x + dx, bird.y - lift, kBlack);
      if (std::abs(dx) < bird.span - 2) set_in_scene(picture, bird.x + dx, bird.y - lift + 1, kBlack);
    }
  }
}

void draw_sea(ColourPicture& picture) {
  for (int y = kHorizonY; y < kInnerBottom; ++y) {
    for (int x = kInnerLeft; x < kInnerRight; ++x) {
      picture.set(x, y, dither(kBlue, kBlack, ramp_level(y, kHorizonY + 10, kInnerBottom + 60), x, y));
    }
  }
  // Swell lines, and the sun's path of light broken into glints.
  Random random(2024);
  // The lines move apart towards the viewer: steps of 3 rows just below the horizon, 4 from y =
  // 330, 5 from y = 360.
  for (int y = kHorizonY + 3; y < kInnerBottom; y += 3 + (y - kHorizonY) / 30) {
    for (int wave = 0; wave < 3; ++wave) {
      const int x = random.between(kInnerLeft, kInnerRight - 60);
      for (int dx = 0; dx < random.between(24, 70); ++dx) set_in_scene(picture, x + dx, y, kMagenta);
    }
  }
  // Glints draw on the same generator as the swell, so a changed number of draws above moves them
  // too.
  for (int y = kHorizonY + 1; y < kInnerBottom; y += 2) {
    const double depth = (y - kHorizonY) / double(kInnerBottom - kHorizonY);
    const double half = 90 - depth * 40;
    const uint8_t colour = depth < 0.25 ? kYellow : depth < 0.6 ? kLightRed : kRed;
    for (int glint = 0; glint < 3; ++glint) {
      const double centre = kSunX + (random.unit() * 2 - 1) * half * (0.6 + glint * 0.2);
      const int width = static_cast<int>(half * (0.5 - 0.12 * glint) * (0.4 + random.unit()));
      for (int dx = -width / 2; dx < width / 2; ++dx) set_in_scene(picture, static_cast<int>(centre) + dx, y, colour);
    }
  }
}

// An island with two palms on the left, a sailing boat on the right, and
// their dark reflections.
void draw_silhouettes(ColourPicture& picture) {
  // The frame cuts the island off on its left. From x = 247 on, u exceeds 1 and top falls below
  // the horizon, so the inner loop draws nothing.
  for (int x = 24; x < 250; ++x) {
    const double u = (x - 120) / 126.0;
    const double top = kHorizonY - 22 * (1 - u * u) * (1 - 0.35 * std::sin(x * 0.05));
    for (int y = static_cast<int>(top); y < kHorizonY; ++y) set_in_scene(picture, x, y, kBlack);
  }
  struct Palm {
    double foot_x, foot_y, lean, height;
  };
  constexpr Palm kPalms[] = {{92, 287, 30, 112}, {176, 286, 22, 78}};
  for (const Palm& palm : kPalms) {
    const double crown_x = palm.foot_x + palm.lean, crown_y = palm.foot_y - palm.height;
    for (double t = 0; t <= 1; t += 0.004) {
      // The bend is zero at both ends, so the trunk still meets foot and crown. Squaring t below
      // keeps the foot nearly upright and puts most of the lean near the top.
      const double bend = std::sin(t * 3.14159) * palm.lean * 0.3;
      const double x = palm.foot_x + (crown_x - palm.foot_x) * t * t + bend * 0.2;
      const double y = palm.foot_y + (crown_y - palm.foot_y) * t;
      fill_disc(picture, x, y, 3.4 - 1.6 * t, kBlack);
    }
    // Fronds arch out from the crown and droop, with leaflets hanging below.
    constexpr double kFrondAngles[] = {-3.0, -2.55, -2.0, -1.45, -0.95, -0.45, -0.05};
    for (double angle : kFrondAngles) {
      const double length = 46 + 8 * std::sin(angle * 3.1 + palm.lean);
      for (double t = 0; t <= 1; t += 0.01) {
        const double x = crown_x + std::cos(angle) * length * t;
        // y grows downwards, so the negative angles point up and the squared term pulls the tips
        // down: the frond at -0.05 leaves almost level and ends about 40 pixels below the crown.
        const double y = crown_y + std::sin(angle) * length * 0.95 * t + 42 * t * t;
        fill_disc(picture, x, y, 2.6 * (1 - t) + 0.7, kBlack);
        if (t > 0.15 && static_cast<int>(t * 100) % 6 == 0) {
          const double leaflet = 9 * (1 - t) + 3;
          for (double d = 0; d < leaflet; d += 0.5) {
            // Not clipped to the scene: the crowns must stand far enough from the frame for fronds
            // up to 54 pixels long.
            picture.set(static_cast<int>(x - std::cos(angle) * d * 0.25), static_cast<int>(y + d), kBlack);
          }
        }
      }
    }
    fill_disc(picture, crown_x, crown_y, 5, kBlack);
  }
  // The boat: hull, mast, two sails.
  fill_polygon(picture, {{470, 290}, {540, 290}, {532, 299}, {478, 299}}, kBlack);
  // The mast ends on the deck at y = 290. The sails keep a small gap to mast and deck, which
  // separates the shapes although all are black.
  fill_rect(picture, 503, 226, 2, 64, kBlack);
  fill_polygon(picture, {{501, 230}, {501, 286}, {472, 286}}, kBlack);
  fill_polygon(picture, {{507, 234}, {507, 286}, {532, 286}}, kBlack);
  // Reflections, a little broken by the water.
  for (int y = kHorizonY; y < kHorizonY + 40; ++y) {
    const int ripple = static_cast<int>(std::lround(std::sin(y * 1.1) * 2));
    for (int x = kInnerLeft; x < kInnerRight; ++x) {
      if ((y & 3) == 3) continue;
      // Row y mirrors row 599 - y, so 300 shows 299 and 339 shows 260; the palm crowns lie higher
      // and have no reflection. A ripple of at most 2 pixels can reach the frame's yellow lining,
      // 3 wide, but not the black line behind it, which would be mirrored too.
      if (picture.at(x + ripple, 2 * kHorizonY - 1 - y) == kBlack && (x < 260 || x > 460)) picture.set(x, y, kBlack);
    }
  }
}

// A frame of brown tiles with yellow diamonds, lined in yellow and red.
void draw_frame(ColourPicture& picture) {
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (inside_scene(x, y)) continue;
      const int edge = std::min({x, y, kPictureWidth - 1 - x, kPictureHeight - 1 - y});
      uint8_t colour = kBrown;
      // From the outside in: black 0 to 1, brown 2 to 18, black 19 to 20, yellow 21 to 23. The
      // test for 21 must precede the one for 19, which would catch it too.
      if (edge < 2)
        colour = kBlack;
      else if (edge >= 21)
        colour = kYellow;
      else if (edge >= 19)
        colour = kBlack;
      picture.set(x, y, colour);
    }
  }
  // Diamonds along the band, every 32 pixels, centred on the band's middle.
  auto diamond = [&](double cx, double cy, double radius, uint8_t colour) {
    fill_polygon(picture, {{cx, cy - radius}, {cx + radius, cy}, {cx, cy + radius}, {cx - radius, cy}}, colour);
  };
  // The middle of the 21 pixels outside the yellow lining; a radius of 7 stays within the brown.
  constexpr double kBand = 10.5;
  for (int x = 16; x < kPictureWidth; x += 32) {
    for (double y : {kBand, kPictureHeight - kBand}) {
      diamond(x, y, 7, kYellow);
      diamond(x, y, 3, kRed);
    }
  }
  for (int y = 48; y < kPictureHeight - 32; y += 32) {
    for (double x : {kBand, kPictureWidth - kBand}) {
      diamond(x, y, 7, kYellow);
      diamond(x, y, 3, kRed);
    }
  }
}

// The lettering in a framed panel across the upper sky.
void draw_title(ColourPicture& picture) {
  const double width = lettering_width_px("KORVANTA", kTitleUnitPx);
  const int left = static_cast<int>(kPictureWidth / 2.0 - width / 2) - 26;
  const int right = static_cast<int>(kPictureWidth / 2.0 + width / 2) + 26;
  const int top = static_cast<int>(kTitleTop) - 18;
  const int bottom = static_cast<int>(kTitleTop + kLetterHeightUnits * kTitleUnitPx) + 20;
  fill_rect(picture, left + 6, top + 6, right - left, bottom - top, kBlack);  // the panel's shadow
  fill_rect(picture, left, top, right - left, bottom - top, kBlue);
  for (int inset : {4, 8}) {
    const int thickness = inset == 4 ? 2 : 1;
    fill_rect(picture, left + inset, top + inset, right - left - 2 * inset, thickness, kYellow);
    fill_rect(picture, left + inset, bottom - inset - thickness, right - left - 2 * inset, thickness, kYellow);
    fill_rect(picture, left + inset, top + inset, thickness, bottom - top - 2 * inset, kYellow);
    fill_rect(picture, right - inset - thickness, top + inset, thickness, bottom - top - 2 * inset, kYellow);
  }
  const Mask letters = lettering_mask("KORVANTA", kPictureWidth / 2.0, kTitleTop, kTitleUnitPx);
  // Painted from back to front: shadow, red rim, then the letters, which leave only the rim's edge
  // showing.
  paint_mask(picture, letters.grown(1), 4, 4, [](int, int) { return kBlack; });
  paint_mask(picture, letters.grown(1), 0, 0, [](int, int) { return kRed; });
  paint_mask(picture, letters, 0, 0, [](int x, int y) -> uint8_t {
    const double v = (y - kTitleTop) / (kLetterHeightUnits * kTitleUnitPx);
    if (v < 0.4) return kYellow;
    if (v < 0.6) return dither(kYellow, kLightRed, 8, x, y);
    return kLightRed;
  });
}

}  // namespace

// The order matters. Frame, sky and sea between them set every pixel, so later shapes always have
// a ground. The silhouettes follow the sea because their reflections are painted on it, and the
// title comes last so that its panel covers the sky.
ColourPicture draw_sunset_title() {
  ColourPicture picture;
  draw_frame(picture);
  draw_sky_and_sun(picture);
  draw_clouds(picture);
  draw_birds(picture);
  draw_sea(picture);
  draw_silhouettes(picture);
  draw_title(picture);
  return picture;
}

}  // namespace korvanta
