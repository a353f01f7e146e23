// Shows the 640x480 picture on a terminal: with sixel, with kitty
// graphics, or with half-block characters, in the largest 4:3 area the
// terminal has, centred. The frontend sends a frame only when the picture
// looks different; a fade therefore sends a whole frame per colour step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontends/screen/colour_sgr.h"
#include "frontends/screen/graphics_frame.h"
#include "frontends/terminal/text_renderer.h"

namespace korvanta {

enum class PictureProtocol : uint8_t { kKitty, kSixel, kHalfBlocks };

// The terminal in cells and, where it says so, in pixels (0: unknown).
struct TerminalGeometry {
  TerminalSize size;
  int pixel_width = 0;
  int pixel_height = 0;
  bool operator==(const TerminalGeometry&) const = default;
};

// A rectangle of cells (0-based) and the picture's size in pixels in it.
struct PictureArea {
  int row = 0;
  int column = 0;
  int rows = 0;
  int columns = 0;
  int pixel_width = 0;
  int pixel_height = 0;
};

// The largest 4:3 area on the terminal, leaving `spare_rows` at the bottom;
// cells of unknown size count as twice as high as wide.
PictureArea fit_picture(const TerminalGeometry& geometry, int spare_rows);

class PictureRenderer {
 public:
  virtual ~PictureRenderer() = default;
  // Appends the bytes that show `frame`; the frontend calls it only for a
  // picture that looks different from the last (or after invalidate).
  virtual void render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) = 0;
  // The terminal no longer shows what was sent (cleared, resized, resumed).
  virtual void invalidate() {}
  // Appends the bytes that take the picture off the screen.
  virtual void remove(std::string& out);
};

std::unique_ptr<PictureRenderer> make_picture_renderer(PictureProtocol protocol, ColourDepth depth);

// The terminal's cells over `area`, each the average of the picture's
// pixels under its upper and lower half: what the half blocks show.
struct HalfCell {
  Rgb upper;
  Rgb lower;
};
std::vector<HalfCell> half_cells(const GraphicsFrame& frame, const PictureArea& area);

}  // namespace korvanta
