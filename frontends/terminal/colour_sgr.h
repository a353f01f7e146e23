// The colour parts of SGR sequences: 24-bit RGB where the terminal has true
// colour, else the nearest of the 16 ANSI colours (PC colours 0-7 as the
// normal ones, 8-15 as the bright ones).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vga_palette.h"

namespace korvanta {

enum class ColourDepth : uint8_t { kTrueColour, kAnsi16 };

// True colour when COLORTERM (`colorterm`, null when unset) says
// "truecolor" or "24bit", else the 16 colours.
ColourDepth colour_depth_from(const char* colorterm);

// The PC text colour (0-15) of the standard palette nearest to `colour`.
uint8_t nearest_text_colour(Rgb colour);

// Appends SGR parameters without the CSI and the final 'm', each part led
// by ';' so that parts join: ";38;2;R;G;B", or ";34" / ";94" in 16 colours.
void append_foreground(std::string& out, Rgb colour, ColourDepth depth);
void append_background(std::string& out, Rgb colour, ColourDepth depth);

inline bool same_rgb(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace korvanta
