// The picture in half-block characters (U+2580): each cell shows two
// pixels, the upper as the foreground, the lower as the background. Only
// cells that change are sent again, as with the text screen.
#pragma once

#include <vector>

#include "frontends/terminal/cell_writer.h"
#include "frontends/terminal/picture_renderer.h"

namespace korvanta {

class HalfBlockRenderer : public PictureRenderer {
 public:
  explicit HalfBlockRenderer(ColourDepth depth) : writer_(depth) {}

  void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) override;
  void invalidate() override;

 private:
  CellWriter writer_;
  TerminalGeometry geometry_{};
  std::vector<HalfCell> shown_;   // empty: the terminal shows no picture
};

}  // namespace korvanta
