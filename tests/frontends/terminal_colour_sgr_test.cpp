/*
 * Checks how the terminal output does without colour: when NO_COLOR counts, which mono look a pair
 * of colours is reduced to, and which escape sequences the cell writer then sends. Colours enter
 * as the RGB values a PC screen shows, so the look is worked out from RGB and not from attribute
 * numbers.
 */
#include "frontends/terminal/colour_sgr.h"

#include <gtest/gtest.h>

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

TEST(NoColour, OnlyANonEmptyNoColorCounts) {
  EXPECT_FALSE(no_colour_from(nullptr));
  EXPECT_FALSE(no_colour_from(""));
  EXPECT_TRUE(no_colour_from("1"));
  EXPECT_TRUE(no_colour_from("0"));   // any value, as no-color.org says
}

// The attributes the kit's screens use, and how each reads without colour.
TEST(NoColour, EveryAttributeOfTheKitStaysReadable) {
  // The three flags of a look stand for bold, reverse and hidden, in that order. Equal colours are
  // hidden, and a light field stays visible by being reversed as well.
  struct LookCase { uint8_t foreground, background; MonoLook look; const char* what; };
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
  writer.put(out, 0, 1, {pc_colour(15), pc_colour(1)}, "B");   // looks the same: no SGR
  writer.put(out, 0, 2, {pc_colour(0), pc_colour(7)}, "C");
  writer.put(out, 0, 3, {pc_colour(7), pc_colour(7)}, "D");    // hidden, still a reversed bar
  writer.put(out, 0, 4, {pc_colour(7), pc_colour(0), true}, "E");
  // Cell 0,0 is addressed as 1;1, and the neighbours need no further cursor move. B has the same
  // look as A and sends just its letter. D is hidden, so a blank takes its place within C's
  // reverse, and the third value of E's style comes out as blink, 5.
  EXPECT_EQ(out, "\x1b[1;1H\x1b[0;1mAB\x1b[0;7mC \x1b[0;5mE");
}

}  // namespace
}  // namespace korvanta
