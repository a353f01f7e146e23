// Sixel images encoded by libsixel. Part of korvanta-sixel.so, so that only
// a terminal frontend that shows a picture as sixel maps libsixel; the
// terminal reaches it through frontends/modules/sixel_module.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/vga_palette.h"

namespace korvanta {

// The sixel image (DCS ... ST) of `colour_numbers`, `width` x `height`,
// with `colours` as its sixteen colour registers. Empty when libsixel fails.
std::string encode_sixel(const std::vector<uint8_t>& colour_numbers, int width, int height,
                         const std::array<Rgb, 16>& colours);

}  // namespace korvanta
