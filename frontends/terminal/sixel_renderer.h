// The picture as sixel graphics, encoded by libsixel straight from the
// colour numbers with the sixteen colours as its palette (no quantising).
// Sixel has no way to change the colours of a picture already shown, so a
// fade step sends the picture again with the new palette.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

class SixelRenderer : public PictureRenderer {
 public:
  void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) override;
};

// The sixel image (DCS ... ST) of `colour_numbers`, `width` x `height`,
// with `colours` as its sixteen colour registers. Empty when libsixel fails.
std::string encode_sixel(const std::vector<uint8_t>& colour_numbers, int width, int height,
                         const std::array<Rgb, 16>& colours);

// The area the sixel image takes: at most the picture's own 640x480 pixels,
// one row spare so that the image never scrolls the terminal.
PictureArea sixel_area(const TerminalGeometry& geometry);

}  // namespace korvanta
