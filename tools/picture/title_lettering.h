// Big block capitals for the title pictures, drawn from straight and slanted
// strokes and rounded rings so they stay clean at any size.
#pragma once

#include <string_view>

#include "tools/picture/art_canvas.h"

namespace korvanta::art {

// Letters are 10 units tall; a unit is `unit_px` pixels.
inline constexpr double kLetterHeightUnits = 10.0;

// The width of `text` in pixels at `unit_px`.
double lettering_width_px(std::string_view text, double unit_px);

// The pixels `text` covers, its top edge at `top` and centred on `centre_x`.
// The letters A, K, N, O, R, T and V are drawn; any other character is a gap.
Mask lettering_mask(std::string_view text, double centre_x, double top, double unit_px);

}  // namespace korvanta::art
