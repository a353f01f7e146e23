#include "frontends/terminal/sixel_renderer.h"

#include <sixel.h>

#include <algorithm>

#include "frontends/terminal/cell_writer.h"

namespace korvanta {
namespace {

int append_to_string(char* data, int size, void* user) {
  static_cast<std::string*>(user)->append(data, static_cast<size_t>(size));
  return size;
}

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
  PictureArea area = fit_picture(geometry, 1);
  if (area.pixel_width <= kGraphicsWidth) return area;
  // Bigger than the picture: shown at its own size, centred in the area.
  const int cell_width = std::max(1, area.pixel_width / area.columns);
  const int cell_height = std::max(1, area.pixel_height / area.rows);
  const int columns = (kGraphicsWidth + cell_width - 1) / cell_width;
  const int rows = (kGraphicsHeight + cell_height - 1) / cell_height;
  area.column += (area.columns - columns) / 2;
  area.row += (area.rows - rows) / 2;
  area.columns = columns;
  area.rows = rows;
  area.pixel_width = kGraphicsWidth;
  area.pixel_height = kGraphicsHeight;
  return area;
}

std::string encode_sixel(const std::vector<uint8_t>& colour_numbers, int width, int height,
                         const std::array<Rgb, 16>& colours) {
  std::string out;
  unsigned char palette[16 * 3];
  for (size_t i = 0; i < colours.size(); ++i) {
    palette[3 * i] = colours[i].red;
    palette[3 * i + 1] = colours[i].green;
    palette[3 * i + 2] = colours[i].blue;
  }
  sixel_dither_t* dither = nullptr;
  sixel_output_t* output = nullptr;
  if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) return {};
  sixel_dither_set_palette(dither, palette);
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  if (SIXEL_SUCCEEDED(sixel_output_new(&output, append_to_string, &out, nullptr))) {
    std::vector<uint8_t> pixels = colour_numbers;   // libsixel takes a non-const buffer
    if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 0, dither, output))) out.clear();
    sixel_output_unref(output);
  }
  sixel_dither_unref(dither);
  return out;
}

void SixelRenderer::render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) {
  const PictureArea area = sixel_area(geometry);
  std::string image = encode_sixel(scaled_colour_numbers(frame, area.pixel_width, area.pixel_height),
                                   area.pixel_width, area.pixel_height, frame.colours);
  if (image.empty()) return;
  out += "\x1b[?25l";
  append_cursor_move(out, area.row, area.column);
  out += image;
}

}  // namespace korvanta
