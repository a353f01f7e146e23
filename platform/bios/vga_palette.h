// The standard colours: the sixteen attribute palette registers and the
// colour table as the BIOS sets them for the 16-colour modes.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine_state.h"

namespace korvanta {

// Colour number -> colour table entry: 0, 1, 2, 3, 4, 5, 20, 7, 56..63.
inline constexpr std::array<uint8_t, 16> kStandardAttributePalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                      56, 57, 58, 59, 60, 61, 62, 63};

struct Rgb6 {
  uint8_t red, green, blue;
};
struct Rgb {
  uint8_t red, green, blue;
};

// Entry i of the 64-colour table: bits 2,1,0 give red, green, blue at 2/3,
// bits 5,4,3 add 1/3 each, in 6-bit intensities (0, 21, 42, 63).
Rgb6 standard_colour(uint8_t entry);

// Sets the attribute palette, the border and colour table entries 0-63 to the
// standard values; entries 64-255 become black.
void reset_vga_palette(VgaState& vga);

// A 6-bit intensity as 8 bits: v * 255 / 63, rounded to nearest.
inline constexpr uint8_t scale_6_to_8(uint8_t value) { return static_cast<uint8_t>((value * 255 + 31) / 63); }

// The colour a text attribute's colour number shows, through the palette and
// the colour table.
Rgb text_colour_rgb(const VgaState& vga, uint8_t colour_number);

}  // namespace korvanta
