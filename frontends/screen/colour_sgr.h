// The colour parts of SGR sequences: 24-bit RGB where the terminal has true
// colour, the nearest of the 256-colour palette where it has that, else the
// nearest of the 16 ANSI colours (PC colours 0-7 as the normal ones, 8-15 as
// the bright ones).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bios/vga_palette.h"

namespace korvanta {

// kNoColour: NO_COLOR is set, so no colour sequence is sent; cells are
// told apart by intensity and reverse video alone (mono_look).
enum class ColourDepth : uint8_t { kTrueColour, k256, kAnsi16, kNoColour };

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

// What the terminal offers, asked in this order: COLORTERM (`colorterm`,
// null when unset) "truecolor" or "24bit" is true colour; otherwise the
// colour count of TERM's terminfo entry (`terminfo_colours`; nothing when
// there is no entry): 2^24 or more true colour, 256 or more the 256-colour
// palette; a TERM without an entry whose name says "256color" the palette
// too; anything else the 16 colours.
ColourDepth colour_depth_from(const char* colorterm, std::optional<int> terminfo_colours, std::string_view term);

// The PC text colour (0-15) of the standard palette nearest to `colour`.
uint8_t nearest_text_colour(Rgb colour);

// The number (16-255) of the 256-colour palette's colour cube or grey ramp
// nearest to `colour`; 0-15 are left out, since terminals' themes change
// them. Only a grey may become a grey: a colour with a hue keeps one (or
// turns black), so a fade never passes through grey.
uint8_t nearest_palette_colour(Rgb colour);
// The colours of those numbers, as xterm defines them.
Rgb palette_colour(uint8_t number);

// The colour a terminal of `depth` shows for `colour`.
Rgb shown_colour(Rgb colour, ColourDepth depth);

// Appends SGR parameters without the CSI and the final 'm', each part led
// by ';' so that parts join: ";38;2;R;G;B", ";38;5;N" in 256 colours, or
// ";34" / ";94" in 16 colours; nothing for kNoColour.
void append_foreground(std::string& out, Rgb colour, ColourDepth depth);
void append_background(std::string& out, Rgb colour, ColourDepth depth);

inline bool same_rgb(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

}  // namespace korvanta
