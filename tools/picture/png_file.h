// Writes an 8-bit RGB image as a PNG file, for previews of the pictures.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvanta {

// Writes `rgb` (width x height pixels of red, green, blue) to `path`.
// Returns false and fills `error` with one line when it cannot.
bool write_png_rgb(const std::string& path, int width, int height, std::span<const uint8_t> rgb,
                   std::string& error);

}  // namespace korvanta
