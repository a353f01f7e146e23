// PNG files written by libpng. Part of korvanta-png.so, so that only a
// process that writes a graphics dump maps libpng; the transcript reaches
// it through frontends/headless/png_dump.h, the kit's tools link it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvanta {

// Writes `rgb` (width x height pixels of red, green, blue) as an 8-bit RGB
// PNG. Throws std::runtime_error with one plain line when the file cannot
// be written, also for pixels that do not match the size.
void write_rgb_png(const std::string& png_path, int width, int height, std::span<const uint8_t> rgb);

}  // namespace korvanta
