/*
 * Draws the picture as a grid of half blocks and sends the cells that differ from the grid sent
 * before. shown_ remembers what the terminal displays and writer_ its cursor and style, so both
 * must be forgotten together when the terminal loses its contents.
 */
#include "frontends/terminal/half_block_renderer.h"

namespace korvanta {
namespace {

constexpr std::string_view kUpperHalfBlock = "\xE2\x96\x80";  // U+2580

}  // namespace

void HalfBlockRenderer::invalidate() {
  shown_.clear();
  writer_.forget();
}

void HalfBlockRenderer::render(const GraphicsFrame& frame, const TerminalGeometry& geometry, std::string& out) {
  // The frontend clears the terminal for another size; the cells of the
  // area are then all drawn again.
  if (!(geometry == geometry_)) {
    geometry_ = geometry;
    invalidate();
  }
  writer_.set_terminal_columns(geometry.size.columns);
  const PictureArea area = fit_picture(geometry, 0);
  std::vector<HalfCell> cells = half_cells(frame, area);
  // Reduced to the terminal's colours before the comparison, so RGB values that end up as the same
  // terminal colour count as unchanged.
  for (HalfCell& cell : cells) cell = {shown_colour(cell.upper, depth_), shown_colour(cell.lower, depth_)};
  std::string body;
  for (int row = 0; row < area.rows; ++row) {
    for (int column = 0; column < area.columns; ++column) {
      const size_t i = static_cast<size_t>(row) * area.columns + column;
      // After invalidate the sizes differ, so no cell is skipped.
      if (shown_.size() == cells.size() && same_rgb(shown_[i].upper, cells[i].upper) &&
          same_rgb(shown_[i].lower, cells[i].lower)) {
        continue;
      }
      writer_.put(body, area.row + row, area.column + column,
                  CellStyle{.foreground = cells[i].upper, .background = cells[i].lower}, kUpperHalfBlock);
    }
  }
  shown_ = cells;
  if (body.empty()) return;
  // Mode 2026 asks the terminal to present the update in one step.
  out += "\x1b[?2026h\x1b[?25l";
  out += body;
  out += "\x1b[?2026l";
}

}  // namespace korvanta
