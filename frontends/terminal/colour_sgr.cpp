/*
 * Turns RGB colours into SGR parameters for the terminal's colour depth, and into bold or reverse
 * video where no colours are sent. The 16-colour parameters and the colourless look both rest on
 * nearest_text_colour, which compares a colour with the standard PC palette.
 */
#include "frontends/terminal/colour_sgr.h"

#include <array>
#include <string_view>

namespace korvanta {
namespace {

// ANSI orders its colours red, green, blue in bits 0-2; the PC blue, green,
// red.
constexpr std::array<int, 8> kAnsiOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The palette table leads from a text colour's number to its standard colour, whose 6-bit parts
// are widened to 8 bits for comparison with terminal colours.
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

// `rgb_selector` serves true colour only; the two bases serve the 16 colours only.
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
  // The low three bits choose the hue and 8 and above the bright base: PC colour 9 has hue 1,
  // which is ANSI 4, so a foreground gives 90 + 4 = 94.
  uint8_t pc = nearest_text_colour(colour);
  int ansi = kAnsiOfPcColour[pc & 7];
  append_number(out, (pc < 8 ? normal_base : bright_base) + ansi);
}

}  // namespace

ColourDepth colour_depth_from(const char* colorterm) {
  if (colorterm == nullptr) return ColourDepth::kAnsi16;
  std::string_view value(colorterm);
  // The match is exact and case-sensitive; other values fall back to 16 colours.
  return value == "truecolor" || value == "24bit" ? ColourDepth::kTrueColour : ColourDepth::kAnsi16;
}

bool no_colour_from(const char* no_color) { return no_color != nullptr && no_color[0] != '\0'; }

MonoLook mono_look(Rgb foreground, Rgb background) {
  // Perceived lightness, in the proportions of the eye's sensitivity.
  auto lightness = [](Rgb colour) { return 299 * colour.red + 587 * colour.green + 114 * colour.blue; };
  const uint8_t text = nearest_text_colour(foreground);
  const uint8_t ground = nearest_text_colour(background);
  MonoLook look;
  // The nearest palette colours are compared, not the exact ones, so two slightly different shades
  // can also count as hidden text.
  if (text == ground) {
    look.hidden = true;
    look.reverse = ground != 0;
    return look;
  }
  // The exact colours decide here. The weights add up to 1000, so a grey of 170, 170, 170 weighs
  // 170000 against 0 for black, and black on that grey is reversed.
  look.reverse = lightness(background) > lightness(foreground);
  look.bold = !look.reverse && text >= 8;
  return look;
}

uint8_t nearest_text_colour(Rgb colour) {
  // Built on the first call and kept, since the palette does not change.
  static const std::array<Rgb, 16> kColours = standard_text_colours();
  uint8_t best = 0;
  int best_distance = 1 << 30;
  for (size_t i = 0; i < kColours.size(); ++i) {
    int dr = colour.red - kColours[i].red;
    int dg = colour.green - kColours[i].green;
    int db = colour.blue - kColours[i].blue;
    int distance = dr * dr + dg * dg + db * db;
    // With a strict comparison the lower number wins a tie. The largest possible distance, 3 * 255
    // * 255 = 195075, stays far below the starting value.
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

void append_foreground(std::string& out, Rgb colour, ColourDepth depth) {
  append_colour(out, colour, depth, 38, 30, 90);
}

void append_background(std::string& out, Rgb colour, ColourDepth depth) {
  append_colour(out, colour, depth, 48, 40, 100);
}

}  // namespace korvanta
