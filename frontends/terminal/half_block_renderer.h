// The picture in half-block characters (U+2580): each cell shows two
// pixels, the upper as the foreground, the lower as the background. Only
// cells that look different on the terminal are sent again, as with the
// text screen: with 16 or 256 colours, a fade step that moves no cell to
// another colour of the palette sends nothing.
#pragma once

#include <vector>

#include "frontends/terminal/cell_writer.h"
#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

class HalfBlockRenderer : public PictureRenderer {
 public:
  explicit HalfBlockRenderer(ColourDepth depth) : depth_(depth), writer_(depth) {}

  void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) override;
  void invalidate() override;

 private:
  ColourDepth depth_;
  CellWriter writer_;
  TerminalGeometry geometry_{};
  std::vector<HalfCell> shown_;  // empty: the terminal shows no picture
};

}  // namespace korvanta
