/*
 * Turns rows and columns counted from 1 into linear addresses of text memory and copies cells
 * through them. A cell is two bytes, the character and then its attribute, and cell_in holds that
 * arithmetic for the readers and the writer alike. The readers use the colour segment; the writer
 * can be given another.
 */
#include "tests/support/screen_reader.h"

#include "platform/pc_constants.h"

namespace korvanta {

namespace {
// Row 2, column 79 gives offset 2 * (80 + 78) = 316.
uint32_t cell_in(uint16_t segment, int row, int column) {
  return Machine::linear(segment, static_cast<uint16_t>(2 * ((row - 1) * kTextColumns + column - 1)));
}
}  // namespace

uint32_t text_cell_address(int row, int column) { return cell_in(kSegmentTextColour, row, column); }

std::string screen_text(const Machine& machine, int row, int column, int length) {
  if (length < 0) length = kTextColumns - column + 1;
  std::string text;
  for (int i = 0; i < length; ++i) text += static_cast<char>(machine.read8(text_cell_address(row, column + i)));
  return text;
}

uint8_t screen_attribute(const Machine& machine, int row, int column) {
  return machine.read8(text_cell_address(row, column) + 1);
}

void put_screen_text(Machine& machine, int row, int column, std::string_view text, uint8_t attribute,
                     uint16_t segment) {
  // Text longer than its row runs on into the next one, as the cells follow each other in memory.
  for (char c : text) {
    const uint32_t at = cell_in(segment, row, column++);
    machine.write8(at, static_cast<uint8_t>(c));
    machine.write8(at + 1, attribute);
  }
}

Screen read_screen(const Machine& machine) {
  Screen screen;
  for (int row = 1; row <= kTextRows; ++row) {
    std::string text, attributes;
    for (int column = 1; column <= kTextColumns; ++column) {
      const uint32_t cell = text_cell_address(row, column);
      text += static_cast<char>(machine.read8(cell));
      attributes += static_cast<char>(machine.read8(cell + 1));
    }
    screen.rows.push_back(text);
    screen.attributes.push_back(attributes);
  }
  // The BIOS keeps the column in the low byte and the row in the high one, both from 0.
  screen.cursor_column = machine.bda8(kBdaCursorPosition) + 1;
  screen.cursor_row = machine.bda8(kBdaCursorPosition + 1) + 1;
  return screen;
}

}  // namespace korvanta
