/*
 * Turns RGB colours into SGR parameters for whatever depth a terminal offers. append_foreground
 * and append_background share append_colour, which sends the colour whole or first reduces it with
 * nearest_palette_colour or nearest_text_colour. shown_colour makes the same reductions and maps
 * the number back to RGB, so its answer agrees with what was sent. Without colours, mono_look
 * picks intensity and reverse video instead. The only state is constant tables built on first use.
 */
#include "frontends/screen/colour_sgr.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvanta {
namespace {

// ANSI orders its colours red, green, blue in bits 0-2; the PC blue, green,
// red.
constexpr std::array<int, 8> kAnsiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The 256-colour palette: a 6x6x6 cube from 16 on, a ramp of 24 greys
// from 232 on.
constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kFirstCubeColour = 16;
constexpr int kFirstRampGrey = 232;
// Channels within an eighth of the brightest of them make a grey: a dark
// cyan is still cyan.
constexpr int kGreySpreadEighths = 1;
constexpr int kTrueColourCount = 1 << 24;
constexpr int kPaletteColourCount = 256;

// An attribute number first goes through the attribute palette to a colour number, whose 6-bit
// channels are then widened to 8 bits.
std::array<Rgb, 16> standard_text_colours() {
  std::array<Rgb, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    Rgb6 six = standard_colour(kStandardAttributePalette[i]);
    colours[i] = {scale_6_to_8(six.red), scale_6_to_8(six.green), scale_6_to_8(six.blue)};
  }
  return colours;
}

void append_number(std::string& out, int value) {
  out += ';';
  out += std::to_string(value);
}

int squared_distance(Rgb a, Rgb b) {
  const int red = a.red - b.red, green = a.green - b.green, blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

// Spread is measured against the brightest channel, without division: 255, 240, 230 is grey at one
// eighth (25 * 8 = 200 <= 255), while 0, 40, 40 is not (320 > 40). A spread of 0 accepts equal
// channels only, black among them.
bool is_grey(Rgb colour, int spread_eighths) {
  const int high = std::max({colour.red, colour.green, colour.blue});
  const int low = std::min({colour.red, colour.green, colour.blue});
  return (high - low) * 8 <= high * spread_eighths;
}

void append_colour(std::string& out, Rgb colour, ColourDepth depth, int rgb_selector, int normal_base,
                   int bright_base) {
  if (depth == ColourDepth::kNoColour) return;
  if (depth == ColourDepth::kTrueColour) {
    append_number(out, rgb_selector);
    append_number(out, 2);
    append_number(out, colour.red);
    append_number(out, colour.green);
    append_number(out, colour.blue);
    return;
  }
  if (depth == ColourDepth::k256) {
    append_number(out, rgb_selector);
    append_number(out, 5);
    append_number(out, nearest_palette_colour(colour));
    return;
  }
  // PC colour 12 has low bits 4, which is ANSI 1, so as a foreground it becomes 90 + 1 = 91.
  uint8_t pc = nearest_text_colour(colour);
  int ansi = kAnsiOfPcColour[pc & 7];
  append_number(out, (pc < 8 ? normal_base : bright_base) + ansi);
}

}  // namespace

ColourDepth colour_depth_from(const char* colorterm, std::optional<int> terminfo_colours, std::string_view term) {
  const std::string_view said = colorterm == nullptr ? std::string_view() : std::string_view(colorterm);
  if (said == "truecolor" || said == "24bit") return ColourDepth::kTrueColour;
  // An entry's count settles the matter, even against a TERM name that says "256color".
  if (terminfo_colours) {
    if (*terminfo_colours >= kTrueColourCount) return ColourDepth::kTrueColour;
    return *terminfo_colours >= kPaletteColourCount ? ColourDepth::k256 : ColourDepth::kAnsi16;
  }
  return term.find("256color") != std::string_view::npos ? ColourDepth::k256 : ColourDepth::kAnsi16;
}

bool no_colour_from(const char* no_color) { return no_color != nullptr && no_color[0] != '\0'; }

MonoLook mono_look(Rgb foreground, Rgb background) {
  // Perceived lightness, in the proportions of the eye's sensitivity.
  auto lightness = [](Rgb colour) { return 299 * colour.red + 587 * colour.green + 114 * colour.blue; };
  const uint8_t text = nearest_text_colour(foreground);
  const uint8_t ground = nearest_text_colour(background);
  MonoLook look;
  // Compared after reduction to the 16 colours, so two different RGB values that fall on the same
  // text colour also count as hidden.
  if (text == ground) {
    look.hidden = true;
    look.reverse = ground != 0;
    return look;
  }
  // Lightness uses the colours as given, not the reduced ones. Bold is withheld from reversed
  // cells.
  look.reverse = lightness(background) > lightness(foreground);
  look.bold = !look.reverse && text >= 8;
  return look;
}

uint8_t nearest_text_colour(Rgb colour) {
  static const std::array<Rgb, 16> kColours = standard_text_colours();
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (size_t i = 0; i < kColours.size(); ++i) {
    int dr = colour.red - kColours[i].red;
    int dg = colour.green - kColours[i].green;
    int db = colour.blue - kColours[i].blue;
    int distance = dr * dr + dg * dg + db * db;
    // Strict, so a tie keeps the lower number.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

Rgb palette_colour(uint8_t number) {
  if (number < kFirstCubeColour) {
    // The ANSI colours in the PC's order and shades.
    static const std::array<Rgb, 16> kColours = standard_text_colours();
    // Searches the table backwards: 9 has ANSI bits 1, found at PC colour 4, and the bright half
    // makes it 12. Each of 0-7 occurs once in the table, so the loop ends.
    const int ansi = number & 7;
    int pc = 0;
    while (kAnsiOfPcColour[pc] != ansi) ++pc;
    return kColours[pc + (number >= 8 ? 8 : 0)];
  }
  if (number < kFirstRampGrey) {
    // Base-6 digits, red the highest: 208 leaves 192, digits 5, 2, 0, hence 255, 135, 0.
    const int cube = number - kFirstCubeColour;
    return {kCubeLevels[cube / 36], kCubeLevels[cube / 6 % 6], kCubeLevels[cube % 6]};
  }
  // Runs from 8 at 232 to 238 at 255, so pure black and white come from the cube.
  const auto level = static_cast<uint8_t>(8 + 10 * (number - kFirstRampGrey));
  return {level, level, level};
}

uint8_t nearest_palette_colour(Rgb colour) {
  // The distance adds up per channel, so the nearest level of each
  // channel makes the nearest colour of the cube.
  auto level = [](uint8_t value) {
    // Climbs while the value lies past the midpoint to the next level: 116 reaches 135 (232 > 95 +
    // 135), 115 stays at 95.
    int at = 0;
    while (at + 1 < static_cast<int>(kCubeLevels.size()) && value * 2 > kCubeLevels[at] + kCubeLevels[at + 1]) ++at;
    return at;
  };
  const int red = level(colour.red), green = level(colour.green), blue = level(colour.blue);
  const auto cube = static_cast<uint8_t>(kFirstCubeColour + 36 * red + 6 * green + blue);
  if (is_grey(colour, kGreySpreadEighths)) {
    // The ramp's nearest grey lies next to the channels' mean.
    const int mean = (colour.red + colour.green + colour.blue) / 3;
    uint8_t best = cube;
    // The two steps around the mean: 100 gives steps 9 and 10, greys 98 and 108, and 98 (number
    // 241) beats the cube's 95. The clamp keeps means near black or white inside the ramp.
    for (int step : {(mean - 8) / 10, (mean - 8) / 10 + 1}) {
      const auto grey = static_cast<uint8_t>(kFirstRampGrey + std::clamp(step, 0, 23));
      if (squared_distance(colour, palette_colour(grey)) < squared_distance(colour, palette_colour(best))) best = grey;
    }
    return best;
  }
  // Unequal levels already carry a hue, and level 0 in all three is black, which is allowed.
  if (!(red == green && green == blue) || red == 0) return cube;
  // A colour with a hue whose nearest is a grey of the cube: the nearest
  // with a hue, or black.
  uint8_t best = kFirstCubeColour;
  // For 100, 80, 90 all three levels are 95, a grey; the search settles on 135, 95, 95, number 95.
  // Black is the starting best, so it wins only when no hued colour is nearer.
  for (int number = kFirstCubeColour + 1; number < kFirstRampGrey; ++number) {
    const Rgb candidate = palette_colour(static_cast<uint8_t>(number));
    if (is_grey(candidate, 0)) continue;
    if (squared_distance(colour, candidate) < squared_distance(colour, palette_colour(best))) {
      best = static_cast<uint8_t>(number);
    }
  }
  return best;
}

Rgb shown_colour(Rgb colour, ColourDepth depth) {
  static const std::array<Rgb, 16> kColours = standard_text_colours();
  switch (depth) {
    case ColourDepth::k256:
      return palette_colour(nearest_palette_colour(colour));
    case ColourDepth::kAnsi16:
      return kColours[nearest_text_colour(colour)];
    case ColourDepth::kTrueColour:
    // Without colours nothing is sent, so the colour comes back unchanged, as in true colour.
    case ColourDepth::kNoColour:
      break;
  }
  return colour;
}

// 38 introduces an extended foreground colour; 30 and 90 start the normal and bright ANSI ones.
void append_foreground(std::string& out, Rgb colour, ColourDepth depth) {
  append_colour(out, colour, depth, 38, 30, 90);
}

// The background codes sit ten above the foreground's, so PC colour 12 becomes 101 here.
void append_background(std::string& out, Rgb colour, ColourDepth depth) {
  append_colour(out, colour, depth, 48, 40, 100);
}

}  // namespace korvanta
