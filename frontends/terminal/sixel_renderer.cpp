/*
 * Scales the frame to the terminal's pixels and sends it as one sixel image, encoded through the
 * sixel module. If the module cannot be had, a half-block renderer is created on the first render
 * and takes over from then on.
 */
#include "frontends/terminal/sixel_renderer.h"

#include <algorithm>

#include "frontends/modules/sixel_module.h"
#include "frontends/terminal/cell_writer.h"

namespace korvanta {
namespace {

// Nearest-neighbour scaling keeps the colour numbers, so the palette stays.
std::vector<uint8_t> scaled_colour_numbers(const GraphicsFrame& frame, int width, int height) {
  if (width == kGraphicsWidth && height == kGraphicsHeight) return frame.colour_numbers;
  std::vector<uint8_t> scaled(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const int source_y = y * kGraphicsHeight / height;
    for (int x = 0; x < width; ++x) {
      scaled[static_cast<size_t>(y) * width + x] =
          frame.colour_numbers[static_cast<size_t>(source_y) * kGraphicsWidth + x * kGraphicsWidth / width];
    }
  }
  return scaled;
}

}  // namespace

PictureArea sixel_area(const TerminalGeometry& geometry) {
  // One row is kept free below, since a sixel image reaching the last row can make a terminal
  // scroll.
  PictureArea area = fit_picture(geometry, 1);
  if (area.pixel_width <= kGraphicsWidth) return area;
  // Bigger than the picture: shown at its own size, centred in the area.
  const int cell_width = std::max(1, area.pixel_width / area.columns);
  const int cell_height = std::max(1, area.pixel_height / area.rows);
  // Rounded up so that the cells cover the whole picture: at 9 pixels a cell, 640 needs 72
  // columns, as 71 cover just 639.
  const int columns = (kGraphicsWidth + cell_width - 1) / cell_width;
  const int rows = (kGraphicsHeight + cell_height - 1) / cell_height;
  // Centring needs the old columns and rows, so it comes before they are overwritten: 72 columns
  // in an area of 100 move right by 14.
  area.column += (area.columns - columns) / 2;
  area.row += (area.rows - rows) / 2;
  area.columns = columns;
  area.rows = rows;
  area.pixel_width = kGraphicsWidth;
  area.pixel_height = kGraphicsHeight;
  return area;
}

void SixelRenderer::render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) {
  std::string why;
  const SixelParts* sixel = fallback_ ? nullptr : sixel_parts(why);
  // Once set, fallback_ stays, and the module is not asked for again.
  if (sixel == nullptr && !fallback_) fallback_ = std::make_unique<HalfBlockRenderer>(depth_);
  if (fallback_) {
    fallback_->render(frame, geometry, out);
    return;
  }
  const PictureArea area = sixel_area(geometry);
  std::string image = sixel->encode(scaled_colour_numbers(frame, area.pixel_width, area.pixel_height), area.pixel_width,
                                    area.pixel_height, frame.colours);
  if (image.empty()) return;
  out += "\x1b[?25l";
  append_cursor_move(out, area.row, area.column);
  out += image;
}

void SixelRenderer::invalidate() {
  // The sixel path keeps no record of what was sent, so there is nothing else to forget.
  if (fallback_) fallback_->invalidate();
}

}  // namespace korvanta
