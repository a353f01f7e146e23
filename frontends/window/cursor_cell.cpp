/*
 * Produces the two pictures of the cursor's cell, with and without the cursor, by painting the
 * cell into the shared screen image and copying it out enlarged. The image must already hold the
 * text screen's size, and its cell is painted once more at the end.
 */
#include "frontends/window/cursor_cell.h"

namespace korvanta {

std::optional<CursorCellLook> cursor_cell_look(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase,
                                               const ScreenPlace& place, ScreenImage& image) {
  // A place of 1280x800 gives factor 2; 1300x800 also divides to 2 but fails the exact comparison.
  const int scale = place.width / kTextScreenWidth;
  if (scale < 1 || place.width != scale * kTextScreenWidth || place.height != scale * kTextScreenHeight ||
      image.width != kTextScreenWidth || image.height != kTextScreenHeight) {
    return std::nullopt;
  }
  const int row = frame.screen.cursor_row;
  const int column = frame.screen.cursor_column;
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return std::nullopt;
  CursorCellLook look;
  look.cell = {row, column};
  look.x = place.x + column * kGlyphWidth * scale;
  look.y = place.y + row * kGlyphHeight * scale;
  look.width = kGlyphWidth * scale;
  look.height = kGlyphHeight * scale;
  for (const bool cursor_shown : {true, false}) {
    paint_text_cell(frame, font, {phase.characters_shown, cursor_shown}, row, column, image);
    std::vector<uint32_t>& pixels = cursor_shown ? look.shown : look.hidden;
    pixels.resize(static_cast<size_t>(look.width) * look.height);
    for (int y = 0; y < look.height; ++y) {
      for (int x = 0; x < look.width; ++x) {
        // Integer division repeats each image pixel: at scale 2, window columns 0 and 1 both read
        // column 0 of the cell.
        pixels[static_cast<size_t>(y) * look.width + x] =
            image.at(column * kGlyphWidth + x / scale, row * kGlyphHeight + y / scale);
      }
    }
  }
  // Undoes the loop's last painting, which left the cell without its cursor.
  paint_text_cell(frame, font, phase, row, column, image);
  return look;
}

}  // namespace korvanta
