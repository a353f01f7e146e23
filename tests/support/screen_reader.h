// Reads and writes the colour text screen at B800h the way the tests
// state it: rows and columns counted from 1, as the programs count them,
// text in code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace korvanta {

// The linear address of the character byte of `row`, `column`; the
// attribute is the byte after it.
uint32_t text_cell_address(int row, int column);
// `length` characters of `row` from `column` (to the end of the row when -1).
std::string screen_text(const Machine& machine, int row, int column = 1, int length = -1);
// The attribute byte of one cell.
uint8_t screen_attribute(const Machine& machine, int row, int column);
// Puts `text` with `attribute` into the cells from `row`, `column`, in
// the text memory at `segment` (the colour one unless told).
void put_screen_text(Machine& machine, int row, int column, std::string_view text, uint8_t attribute,
                     uint16_t segment = 0xB800);

// The whole text screen at one moment: characters, attributes and the
// hardware cursor of page 0.
struct Screen {
  std::vector<std::string> rows;        // 80 bytes each
  std::vector<std::string> attributes;  // one byte per cell
  int cursor_row = 0;                   // from 1
  int cursor_column = 0;                // from 1
  const std::string& row(int number) const { return rows.at(static_cast<size_t>(number - 1)); }
  // The attribute bytes of `row_number` from `column` for `count` cells.
  std::string colours(int row_number, int column, int count) const {
    return attributes.at(static_cast<size_t>(row_number - 1))
        .substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
  }
};
Screen read_screen(const Machine& machine);

}  // namespace korvanta
