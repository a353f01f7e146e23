// The colour parts of SGR sequences: 24-bit RGB where the terminal has true
// colour, else the nearest of the 16 ANSI colours (PC colours 0-7 as the
// normal ones, 8-15 as the bright ones).
#pragma once

#include <cstdint>
#include <string>

#include "platform/vga_palette.h"

namespace korvanta {

// kNoColour: NO_COLOR is set, so no colour sequence is sent; cells are
// told apart by intensity and reverse video alone (mono_look).
enum class ColourDepth : uint8_t { kTrueColour, kAnsi16, kNoColour };

// True when NO_COLOR (`no_color`, null when unset) asks for no colours: set
// to anything but the empty string.
bool no_colour_from(const char* no_color);

// How a cell of `foreground` on `background` looks without colours:
// reverse video where the background is lighter than the text (the grey
// bars, black on grey), bold for bright text (8-15) on a dark background,
// and a cell whose text has its background's colour shows no character, as
// on the PC (a solid bar when the colour is not black).
struct MonoLook {
  bool bold = false;
  bool reverse = false;
  bool hidden = false;
  bool operator==(const MonoLook&) const = default;
};
MonoLook mono_look(Rgb foreground, Rgb background);

// True colour when COLORTERM (`colorterm`, null when unset) says
// "truecolor" or "24bit", else the 16 colours.
ColourDepth colour_depth_from(const char* colorterm);

// The PC text colour (0-15) of the standard palette nearest to `colour`.
uint8_t nearest_text_colour(Rgb colour);

// Appends SGR parameters without the CSI and the final 'm', each part led
// by ';' so that parts join: ";38;2;R;G;B", or ";34" / ";94" in 16 colours;
// nothing for kNoColour.
void append_foreground(std::string& out, Rgb colour, ColourDepth depth);
void append_background(std::string& out, Rgb colour, ColourDepth depth);

inline bool same_rgb(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace korvanta
