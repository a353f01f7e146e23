// Pictures of the graphics screen for the headless transcript: with
// KORVANTA_DUMP set, each point in a graphics mode is also written as a
// 640x480 RGB PNG file, the colours as the colour table gives them. libpng
// comes with korvanta-png.so, loaded by the first picture.
#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace korvanta {

// Writes the 640x480 screen of `machine` (colour numbers through the
// attribute palette and the colour table, 6-bit values as v * 255 / 63
// rounded) to `png_path`. Throws std::runtime_error with one plain line
// when the PNG module cannot be loaded or the file cannot be written. Fits
// Transcript::set_graphics_dump.
void write_graphics_png(const Machine& machine, const std::string& png_path);

}  // namespace korvanta
