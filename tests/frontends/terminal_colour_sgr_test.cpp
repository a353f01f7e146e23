#include "frontends/screen/colour_sgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "frontends/terminal/cell_writer.h"

namespace korvanta {
namespace {

// Takes the same way as the hardware: colour number, palette entry, 6-bit parts, 8-bit parts.
// Colour 1 ends as 0, 0, 170, from a blue part of 42.
Rgb pc_colour(uint8_t colour) {
  const Rgb6 six = standard_colour(kStandardAttributePalette[colour]);
  return {scale_6_to_8(six.red), scale_6_to_8(six.green), scale_6_to_8(six.blue)};
}

// COLORTERM first, then the terminfo entry's colour count, then the name.
TEST(ColourDepth, TheTerminalsOfferIsAskedInItsOrder) {
  struct Case {
    const char* colorterm;
    std::optional<int> colours;
    const char* term;
    ColourDepth depth;
  };
  const Case kCases[] = {
      {"truecolor", 256, "xterm-256color", ColourDepth::kTrueColour},
      {"24bit", 8, "xterm", ColourDepth::kTrueColour},
      {nullptr, 1 << 24, "xterm-direct", ColourDepth::kTrueColour},
      {nullptr, 256, "xterm-256color", ColourDepth::k256},
      {"yes", 256, "foot", ColourDepth::k256},
      {nullptr, 88, "rxvt-88color", ColourDepth::kAnsi16},
      {nullptr, 8, "xterm", ColourDepth::kAnsi16},
      {nullptr, 0, "vt100", ColourDepth::kAnsi16},
      {nullptr, std::nullopt, "tmux-256color", ColourDepth::k256},
      {nullptr, std::nullopt, "xterm", ColourDepth::kAnsi16},
      {nullptr, std::nullopt, "", ColourDepth::kAnsi16},
  };
  for (const Case& item : kCases) {
    EXPECT_EQ(colour_depth_from(item.colorterm, item.colours, item.term), item.depth)
        << (item.colorterm ? item.colorterm : "(no COLORTERM)") << ", " << item.colours.value_or(-1) << ", "
        << item.term;
  }
}

// The numbers 16-255 as xterm (and tmux, and most terminals) define them:
// a cube of the levels 0, 95, 135, 175, 215, 255, then greys 8, 18, ... 238.
TEST(Palette256, TheColoursAreXtermsAndEveryTextColourIsCloseToItsOwn) {
  struct Anchor {
    uint8_t number;
    Rgb colour;
  };
  constexpr Anchor kAnchors[] = {
      {16, {0, 0, 0}},        {21, {0, 0, 255}},      {46, {0, 255, 0}},   {196, {255, 0, 0}},
      {59, {95, 95, 95}},     {102, {135, 135, 135}}, {130, {175, 95, 0}}, {145, {175, 175, 175}},
      {188, {215, 215, 215}}, {231, {255, 255, 255}}, {232, {8, 8, 8}},    {243, {118, 118, 118}},
      {255, {238, 238, 238}},
  };
  for (const Anchor& anchor : kAnchors)
    EXPECT_TRUE(same_rgb(palette_colour(anchor.number), anchor.colour)) << int{anchor.number};
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const Rgb exact = pc_colour(colour);
    const uint8_t number = nearest_palette_colour(exact);
    const Rgb shown = palette_colour(number);
    EXPECT_GE(number, 16) << "0-15 change with the terminal's theme";
    EXPECT_LE(std::abs(shown.red - exact.red) + std::abs(shown.green - exact.green) + std::abs(shown.blue - exact.blue),
              20)
        << "colour " << int{colour} << " as " << int{number};
  }
}

// Over a grid of colours the number taken is as near as any the rule
// allows: any of 16-255 for a grey (channels within an eighth of the
// brightest), for a colour with a hue any but the greys, black excepted.
TEST(Palette256, EachColourTakesTheNearestItMay) {
  auto distance = [](Rgb a, Rgb b) {
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
  };
  for (int red = 0; red < 256; red += 15) {
    for (int green = 0; green < 256; green += 15) {
      for (int blue = 0; blue < 256; blue += 15) {
        const Rgb colour{static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue)};
        const int high = std::max({red, green, blue}), low = std::min({red, green, blue});
        const bool grey = (high - low) * 8 <= high;
        int nearest = 1 << 30;
        for (int number = 16; number < 256; ++number) {
          const Rgb candidate = palette_colour(static_cast<uint8_t>(number));
          const bool candidate_grey = candidate.red == candidate.green && candidate.green == candidate.blue;
          if (!grey && candidate_grey && candidate.red != 0) continue;
          nearest = std::min(nearest, distance(colour, candidate));
        }
        const uint8_t taken = nearest_palette_colour(colour);
        ASSERT_GE(taken, 16);
        ASSERT_EQ(distance(colour, palette_colour(taken)), nearest) << red << "," << green << "," << blue;
      }
    }
  }
}

// A fade scales each colour of the table by level/63, rounded down: on
// the way every colour with a hue keeps one or is black, and every grey
// stays a grey. No grey ghost passes over a coloured picture.
TEST(Palette256, FadesPassThroughNoGrey) {
  for (uint8_t colour = 0; colour < 16; ++colour) {
    const Rgb6 full = standard_colour(kStandardAttributePalette[colour]);
    const bool grey = full.red == full.green && full.green == full.blue;
    for (int level = 0; level <= 63; ++level) {
      auto faded = [&](uint8_t value) { return scale_6_to_8(static_cast<uint8_t>(value * level / 63)); };
      const Rgb step{faded(full.red), faded(full.green), faded(full.blue)};
      const Rgb shown = palette_colour(nearest_palette_colour(step));
      const bool shown_grey = shown.red == shown.green && shown.green == shown.blue;
      const bool black = shown.red == 0 && shown.green == 0 && shown.blue == 0;
      if (grey) {
        EXPECT_TRUE(shown_grey) << "colour " << int{colour} << " at level " << level;
      } else {
        EXPECT_TRUE(!shown_grey || black)
            << "colour " << int{colour} << " at level " << level << " shows grey " << int{shown.red};
      }
    }
  }
}

TEST(NoColour, OnlyANonEmptyNoColorCounts) {
  EXPECT_FALSE(no_colour_from(nullptr));
  EXPECT_FALSE(no_colour_from(""));
  EXPECT_TRUE(no_colour_from("1"));
  EXPECT_TRUE(no_colour_from("0"));  // any value, as no-color.org says
}

// The attributes the kit's screens use, and how each reads without colour.
TEST(NoColour, EveryAttributeOfTheKitStaysReadable) {
  struct LookCase {
    uint8_t foreground, background;
    MonoLook look;
    const char* what;
  };
  const LookCase kCases[] = {
      {14, 1, {true, false, false}, "the installer's yellow on blue"},
      {15, 1, {true, false, false}, "its white on blue pages, the demo's text"},
      {7, 0, {false, false, false}, "light grey on black, the DOS prompt"},
      {14, 5, {true, false, false}, "yellow on magenta"},
      {14, 4, {true, false, false}, "yellow on red, the error boxes"},
      {0, 7, {false, true, false}, "black on grey: a bar"},
      {1, 7, {false, true, false}, "blue on grey"},
      {7, 7, {false, true, true}, "grey on grey: a solid bar"},
      {1, 1, {false, true, true}, "blue on blue: a solid blue field"},
      {0, 0, {false, false, true}, "black on black: nothing"},
      {8, 0, {true, false, false}, "dark grey on black"},
  };
  for (const auto& item : kCases) {
    EXPECT_EQ(mono_look(pc_colour(item.foreground), pc_colour(item.background)), item.look) << item.what;
  }
}

TEST(NoColour, TheCellWriterSendsIntensityAndReverseButNoColour) {
  CellWriter writer(ColourDepth::kNoColour);
  std::string out;
  writer.put(out, 0, 0, {pc_colour(14), pc_colour(1)}, "A");
  writer.put(out, 0, 1, {pc_colour(15), pc_colour(1)}, "B");  // looks the same: no SGR
  writer.put(out, 0, 2, {pc_colour(0), pc_colour(7)}, "C");
  writer.put(out, 0, 3, {pc_colour(7), pc_colour(7)}, "D");  // hidden, still a reversed bar
  writer.put(out, 0, 4, {pc_colour(7), pc_colour(0), true}, "E");
  EXPECT_EQ(out, "\x1b[1;1H\x1b[0;1mAB\x1b[0;7mC \x1b[0;5mE");
}

}  // namespace
}  // namespace korvanta
