/*
 * Does the work the picture renderers share: fits a 4:3 picture into the terminal's cells, creates
 * the renderer for a protocol and reduces a frame to two colours per cell. Sizes are worked out in
 * pixels and then turned into whole cells, so the shape holds for cells of any proportion.
 */
#include "frontends/terminal/picture_renderer.h"

#include <algorithm>

#include "frontends/terminal/half_block_renderer.h"
#include "frontends/terminal/kitty_renderer.h"
#include "frontends/terminal/sixel_renderer.h"

namespace korvanta {

PictureArea fit_picture(const TerminalGeometry& geometry, int spare_rows) {
  const int columns = std::max(1, geometry.size.columns);
  const int rows = std::max(1, geometry.size.rows - spare_rows);
  const bool pixels_known = geometry.pixel_width > 0 && geometry.pixel_height > 0;
  // Without a pixel size from the terminal, cells count as 8 by 16. The minimum of 1 keeps the
  // divisions below from dividing by zero.
  const int cell_width = pixels_known ? std::max(1, geometry.pixel_width / geometry.size.columns) : 8;
  const int cell_height = pixels_known ? std::max(1, geometry.pixel_height / geometry.size.rows) : 16;

  PictureArea area;
  const long width_room = long{columns} * cell_width;
  const long height_room = long{rows} * cell_height;
  // Whichever side runs out first sets the size. With 80 by 25 cells of 8 by 16 the room is 640 by
  // 400; 1920 exceeds 1600, so the height decides and the picture is 533 by 400 pixels, 67 columns
  // by 25 rows, starting at column 6.
  if (width_room * 3 <= height_room * 4) {
    area.pixel_width = static_cast<int>(width_room);
    area.pixel_height = static_cast<int>(width_room * 3 / 4);
  } else {
    area.pixel_height = static_cast<int>(height_room);
    area.pixel_width = static_cast<int>(height_room * 4 / 3);
  }
  area.columns = std::clamp((area.pixel_width + cell_width - 1) / cell_width, 1, columns);
  area.rows = std::clamp((area.pixel_height + cell_height - 1) / cell_height, 1, rows);
  area.column = (columns - area.columns) / 2;
  // Centred in the rows without the spare ones, which therefore stay free at the bottom.
  area.row = (rows - area.rows) / 2;
  return area;
}

void PictureRenderer::remove(std::string& out) { out += "\x1b[0m\x1b[2J"; }

std::unique_ptr<PictureRenderer> make_picture_renderer(PictureProtocol protocol, ColourDepth depth) {
  switch (protocol) {
    case PictureProtocol::kKitty:
      return std::make_unique<KittyRenderer>();
    case PictureProtocol::kSixel:
      return std::make_unique<SixelRenderer>(depth);
    case PictureProtocol::kHalfBlocks:
      break;
  }
  return std::make_unique<HalfBlockRenderer>(depth);
}

std::vector<HalfCell> half_cells(const GraphicsFrame& frame, const PictureArea& area) {
  std::vector<HalfCell> cells(static_cast<size_t>(area.rows) * area.columns);
  const int grid_rows = area.rows * 2;
  // Each half cell averages the source pixels of its box.
  auto average = [&](int grid_x, int grid_y) {
    const int x0 = grid_x * kGraphicsWidth / area.columns;
    // At least one source pixel, so that `count` is never zero when the grid is finer than the
    // frame; neighbouring cells then repeat a pixel.
    const int x1 = std::max(x0 + 1, (grid_x + 1) * kGraphicsWidth / area.columns);
    const int y0 = grid_y * kGraphicsHeight / grid_rows;
    const int y1 = std::max(y0 + 1, (grid_y + 1) * kGraphicsHeight / grid_rows);
    unsigned red = 0, green = 0, blue = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        Rgb pixel = frame.pixel(x, y);
        red += pixel.red;
        green += pixel.green;
        blue += pixel.blue;
      }
    }
    const unsigned count = static_cast<unsigned>((x1 - x0) * (y1 - y0));
    // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
    return Rgb{static_cast<uint8_t>((red + count / 2) / count), static_cast<uint8_t>((green + count / 2) / count),
               static_cast<uint8_t>((blue + count / 2) / count)};
  };
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      cells[static_cast<size_t>(row) * area.columns + column] = {average(column, 2 * row),
                                                                 average(column, 2 * row + 1)};
    }
  }
  return cells;
}

}  // namespace korvanta
