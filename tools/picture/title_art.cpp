// The first title picture: a moonlit mountain lake with a cabin on the
// shore, the lettering across the starry sky.
#include "tools/picture/title_art.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/picture/art_canvas.h"
#include "tools/picture/title_lettering.h"

namespace korvanta {
namespace {

using namespace art;

// Paints the night scene back to front straight onto one picture: sky, ranges, hills and cabin
// first, then a lake that mirrors the finished rows above the shore, then moon, stars and
// lettering. The passes share only the picture and these constants; nothing records which layer
// owns a pixel. Moon halo and stars therefore call sky() again and treat a pixel as open sky when
// its colour still matches. Random details use fixed seeds, so the order of draws is part of the
// design.
constexpr int kShoreY = 318;  // where the lake begins
constexpr double kMoonX = 508, kMoonY = 158, kMoonRadius = 25;
constexpr double kTitleTop = 36, kTitleUnitPx = 8.0;

// The summit is at (x, y), with y growing downwards; each slope is the number of rows the ridge
// drops per column on that side.
struct Peak {
  double x, y, slope_left, slope_right;
};
constexpr Peak kFarPeaks[] = {
    {30, 236, 0.5, 0.62},   {148, 196, 0.72, 0.58}, {262, 226, 0.62, 0.6},
    {366, 190, 0.66, 0.72}, {474, 218, 0.6, 0.52},  {604, 202, 0.58, 0.7},
};

// Small, repeatable unevenness for ridges and snow lines.
double roughness(double x, double phase) {
  // The three amplitudes add up to 5, so the result stays within 5 rows either way; phase gives
  // each line its own shape.
  return 2.6 * std::sin(x * 0.09 + phase) + 1.6 * std::sin(x * 0.23 + 2 * phase) + 0.8 * std::sin(x * 0.61 + phase);
}

// The far range: its ridge and the peak that makes it at each column.
struct Ridge {
  double y;
  const Peak* peak;
};
Ridge far_ridge(int x) {
  // The huge y lets the first peak win at once, so peak is non-null as long as kFarPeaks has an
  // entry; draw_far_range dereferences it unchecked.
  Ridge ridge{1e9, nullptr};
  for (const Peak& peak : kFarPeaks) {
    const double dx = x - peak.x;
    const double y = peak.y + (dx < 0 ? -dx * peak.slope_left : dx * peak.slope_right);
    // The smallest y is the highest outline. At x = 100 the peak at 148 gives 196 + 48 * 0.72 =
    // 230.6 and beats the one at 30 with 279.4.
    if (y < ridge.y) ridge = {y, &peak};
  }
  ridge.y += roughness(x, 0.7);
  return ridge;
}

// The near hills, low in the middle so the far range meets the lake there.
double near_ridge(int x) {
  // Adding to y lowers the hill, by up to 26 rows at x = 330. The ridge there is about 313, only
  // five rows above the shore.
  const double dip = std::exp(-std::pow((x - 330) / 95.0, 2)) * 26;
  return 290 + 7 * std::sin(x * 0.013 + 0.4) + 4 * std::sin(x * 0.037 + 2.1) + dip;
}

uint8_t sky(int x, int y) {
  if (y < 92) return kBlack;
  if (y < 248) return dither(kBlack, kBlue, ramp_level(y, 92, 248), x, y);
  return dither(kBlue, kLightBlue, std::min(6, ramp_level(y, 248, 330)), x, y);
}

void draw_sky(ColourPicture& picture) {
  for (int y = 0; y < kShoreY; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) picture.set(x, y, sky(x, y));
  }
}

void draw_moon(ColourPicture& picture) {
  // A soft halo, then the moon with a few darker seas.
  for (int y = 0; y < kShoreY; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const double d = std::hypot(x + 0.5 - kMoonX, y + 0.5 - kMoonY);
      // This works only while draw_sky paints exactly what sky() returns; any other change to the
      // sky would cut holes in the halo.
      if (picture.at(x, y) != sky(x, y)) continue;  // the halo lies behind the hills
      if (d < kMoonRadius + 14) picture.set(x, y, dither(picture.at(x, y), kBlue, 10, x, y));
      if (d < kMoonRadius + 6) picture.set(x, y, dither(kBlue, kLightBlue, 8, x, y));
    }
  }
  // The discs are painted without the sky test, so the moon has to stay clear of the ridges: it
  // ends near row 183, while the far ridge at x = 508 is near 236.
  fill_disc(picture, kMoonX, kMoonY, kMoonRadius, kWhite);
  fill_disc(picture, kMoonX - 8, kMoonY - 6, 7, kLightGrey);
  fill_disc(picture, kMoonX + 7, kMoonY + 5, 5, kLightGrey);
  fill_disc(picture, kMoonX - 3, kMoonY + 11, 4, kLightGrey);
}

// A hazy range far behind, barely lighter than the sky.
void draw_distant_range(ColourPicture& picture) {
  for (int x = 0; x < kPictureWidth; ++x) {
    const double top = 214 - 22 * std::sin(x * 0.018 + 1.0) - 12 * std::sin(x * 0.047 + 0.3) + roughness(x, 4.1);
    for (int y = static_cast<int>(std::ceil(top)); y < kShoreY; ++y) {
      picture.set(x, y, dither(kBlue, kLightBlue, 5, x, y));
    }
  }
}

void draw_far_range(ColourPicture& picture) {
  for (int x = 0; x < kPictureWidth; ++x) {
    const Ridge ridge = far_ridge(x);
    const Peak& peak = *ridge.peak;
    // 1 when the moon is to the right of the summit, -1 when it is to the left; of the peaks
    // listed, only the one at 604 gets -1.
    const double moon_side = kMoonX > peak.x ? 1 : -1;
    // Snow reaches at least 34 rows below the summit before the roughness: the peak at y = 190
    // gets 236, the one at 218 gets 252.
    const double snow_line = std::max(236.0, peak.y + 34) + roughness(x, 2.9) * 1.8;
    for (int y = static_cast<int>(std::ceil(ridge.y)); y < kShoreY; ++y) {
      // The shadow side ends at a spur that runs down and away from the moon.
      const double spur = peak.x - moon_side * (y - peak.y) * 0.45 + roughness(y, 1.3);
      // Multiplying by moon_side lets one test serve both directions. For the peak at (366, 190)
      // the spur at row 230 is near x = 348, so x = 360 is lit although it lies left of the
      // summit.
      const bool faces_moon = (x - spur) * moon_side > 0;
      uint8_t colour;
      if (y < snow_line) {
        colour = faces_moon ? kWhite : kLightGrey;
      } else {
        colour = faces_moon ? kDarkGrey : dither(kDarkGrey, kBlack, 6, x, y);
      }
      picture.set(x, y, colour);
    }
  }
}

void draw_pine(ColourPicture& picture, double x, double base, double height) {
  const double half = height * 0.2;
  fill_rect(picture, static_cast<int>(x) - 1, static_cast<int>(base - height * 0.2), 3,
            static_cast<int>(height * 0.2) + 2, kBlack);
  for (int tier = 0; tier < 3; ++tier) {
    // Tiers start 0.26 of the height apart but are 0.46 tall, so they overlap without gaps. A
    // 40-pixel pine has tier tops 40, 29.6 and 19.2 above its base.
    const double top = base - height + tier * height * 0.26;
    const double bottom = top + height * 0.46;
    const double width = half * (0.75 + 0.35 * tier);
    fill_polygon(picture, {{x, top}, {x + width, bottom}, {x - width, bottom}}, kBlack);
  }
}

void draw_near_hills(ColourPicture& picture) {
  for (int x = 0; x < kPictureWidth; ++x) {
    for (int y = static_cast<int>(std::ceil(near_ridge(x))); y < kShoreY; ++y) picture.set(x, y, kBlack);
  }
  Random random(1989);
  for (int tree = 0; tree < 46; ++tree) {
    const int x = random.between(0, kPictureWidth - 1);
    const double base = near_ridge(x) + 6;
    // Leaves the low middle bare, where the ridge is below row 308. A skipped tree draws no
    // height, so altering the ridge or this limit also changes the trees that follow.
    if (base > kShoreY - 4) continue;
    draw_pine(picture, x, base, random.between(16, 42));
  }
}

// A cabin on the shore with a lit window.
void draw_cabin(ColourPicture& picture) {
  constexpr int kLeft = 112, kWidth = 26;
  // Taken from the ridge under the cabin's middle and sunk 8 rows, so the black walls merge with
  // the hill and no gap shows beneath them.
  const int floor = static_cast<int>(near_ridge(kLeft + kWidth / 2)) + 8;
  fill_rect(picture, kLeft, floor - 14, kWidth, 14, kBlack);
  fill_polygon(
      picture,
      {{kLeft - 4.0, floor - 13.0}, {kLeft + kWidth / 2.0, floor - 27.0}, {kLeft + kWidth + 4.0, floor - 13.0}},
      kBlack);
  fill_rect(picture, kLeft + kWidth - 7, floor - 30, 3, 8, kBlack);  // chimney
  fill_rect(picture, kLeft + 5, floor - 10, 5, 5, kYellow);
  fill_rect(picture, kLeft + 15, floor - 10, 5, 5, kYellow);
}

void draw_stars(ColourPicture& picture) {
  Random random(7);
  for (int star = 0; star < 300; ++star) {
    const int x = random.between(2, kPictureWidth - 3);
    const int y = random.between(2, 250);
    const uint32_t kind = random.next() % 24;
    // All three numbers are drawn before this test, so a rejected star does not move the others.
    // The distance check is needed as well, because a halo pixel can happen to match the sky.
    if (picture.at(x, y) != sky(x, y) || std::hypot(x - kMoonX, y - kMoonY) < kMoonRadius + 22) continue;
    if (kind < 2) {
      // A bright star with rays.
      for (int d : {-2, -1, 1, 2}) {
        // The rays reach two pixels, which is why the centre is kept at least two pixels from the
        // left, right and top edges.
        picture.set(x + d, y, std::abs(d) == 1 ? kLightGrey : kDarkGrey);
        picture.set(x, y + d, std::abs(d) == 1 ? kLightGrey : kDarkGrey);
      }
      picture.set(x, y, kWhite);
    } else if (kind < 8) {
      // A star with a faint glow around it.
      for (int d : {-1, 1}) {
        picture.set(x + d, y, kDarkGrey);
        picture.set(x, y + d, kDarkGrey);
      }
      picture.set(x, y, kind < 5 ? kWhite : kLightCyan);
    } else {
      constexpr uint8_t kStarColours[] = {kLightGrey, kLightGrey, kWhite, kLightCyan, kYellow, kLightGrey};
      // Kinds 8 to 23 land here, two thirds of the draws; of these 16 values, 7 give light grey
      // and 3 each give white, light cyan and yellow.
      picture.set(x, y, kStarColours[kind % 6]);
    }
  }
}

// Reflections are a shade darker than what they mirror.
uint8_t reflected(uint8_t colour, int x, int y) {
  switch (colour) {
    case kWhite:
      return kLightGrey;
    case kLightGrey:
      return kDarkGrey;
    case kDarkGrey:
      // The pattern follows the water pixel's own position, not that of the mirrored source.
      return dither(kBlack, kBlue, 12, x, y);
    case kLightBlue:
      return kBlue;
    case kYellow:
      return kBrown;
    case kBlue:
      return dither(kBlack, kBlue, 8, x, y);
    default:
      return colour;
  }
}

void draw_lake(ColourPicture& picture) {
  for (int y = kShoreY; y < kPictureHeight; ++y) {
    const int depth = y - kShoreY;
    // Row 318 mirrors 317, 319 mirrors 316 and so on, so the cabin windows at rows 296 to 300
    // appear at 335 to 339. Sources are always above the shore, so copying in place never reads
    // water already painted.
    const int source_y = kShoreY - 1 - depth;
    // The sideways shift swings wider with depth, from at most 1 pixel at the shore to 3 at depth
    // 80.
    const int ripple = static_cast<int>(std::lround(std::sin(y * 0.9) * (1 + depth / 40.0)));
    for (int x = 0; x < kPictureWidth; ++x) picture.set(x, y, reflected(picture.at(x + ripple, source_y), x, y));
  }
  // Glints of moonlight on the water under the moon, and a few calm streaks.
  Random random(404);
  for (int y = kShoreY + 2; y < kPictureHeight; y += random.between(2, 4)) {
    const double spread = 10 + (y - kShoreY) * 0.32;
    // The path widens towards the viewer: 100 rows below the shore the spread is 42, and a draw of
    // 0.5 gives a glint 31 pixels wide.
    const int width = static_cast<int>(spread * (0.5 + 0.5 * random.unit()));
    const int left = static_cast<int>(kMoonX + (random.unit() - 0.5) * spread * 0.6) - width / 2;
    fill_rect(picture, left, y, width, 1, y < kShoreY + 60 ? kWhite : kLightGrey);
  }
  for (int streak = 0; streak < 22; ++streak) {
    const int y = random.between(kShoreY + 8, kPictureHeight - 2);
    const int x = random.between(0, kPictureWidth - 40);
    fill_rect(picture, x, y, random.between(20, 90), 1, kBlue);
  }
}

void draw_title(ColourPicture& picture) {
  const Mask letters = lettering_mask("KORVANTA", kPictureWidth / 2.0, kTitleTop, kTitleUnitPx);
  // The blue shadow goes first, so the letter faces cover it except at the lower right.
  paint_mask(picture, letters, 5, 5, [](int, int) { return kBlue; });
  paint_mask(picture, letters, 0, 0, [](int x, int y) -> uint8_t {
    // The fraction of the letter height, 80 pixels here: white down to row 59, the white and cyan
    // mix to 75, plain light cyan to 95, then the darker mix.
    const double v = (y - kTitleTop) / (kLetterHeightUnits * kTitleUnitPx);
    if (v < 0.3) return kWhite;
    if (v < 0.5) return dither(kWhite, kLightCyan, 8, x, y);
    if (v < 0.75) return kLightCyan;
    return dither(kLightCyan, kCyan, 8, x, y);
  });
}

}  // namespace

ColourPicture draw_night_title() {
  ColourPicture picture;
  draw_sky(picture);
  draw_distant_range(picture);
  draw_far_range(picture);
  draw_near_hills(picture);
  draw_cabin(picture);
  // Has to follow everything that should be mirrored and precede the moon and stars, which are
  // therefore not reflected; the lake paints its own glints instead.
  draw_lake(picture);
  draw_moon(picture);
  draw_stars(picture);
  draw_title(picture);
  return picture;
}

}  // namespace korvanta
