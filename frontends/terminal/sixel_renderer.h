// The picture as sixel graphics, encoded by libsixel straight from the
// colour numbers with the sixteen colours as its palette (no quantising).
// Sixel has no way to change the colours of a picture already shown, so a
// fade step sends the picture again with the new palette. libsixel comes
// with korvanta-sixel.so, loaded by the first picture; where it cannot be
// loaded, the pictures go out as half blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frontends/terminal/half_block_renderer.h"
#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

class SixelRenderer : public PictureRenderer {
 public:
  explicit SixelRenderer(ColourDepth depth) : depth_(depth) {}
  void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) override;
  void invalidate() override;

 private:
  ColourDepth depth_;
  std::unique_ptr<HalfBlockRenderer> fallback_;  // set once the sixel module failed to load
};

// The area the sixel image takes: at most the picture's own 640x480 pixels,
// one row spare so that the image never scrolls the terminal.
PictureArea sixel_area(const TerminalGeometry& geometry);

}  // namespace korvanta
