// Writes cells to a terminal as few bytes as it can: it remembers where the
// terminal's cursor stands and which colours are in force, and sends a
// cursor move or an SGR change only when the next cell needs one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontends/screen/colour_sgr.h"

namespace korvanta {

struct CellStyle {
  Rgb foreground{};
  Rgb background{};
  bool blink = false;
  bool underline = false;
};

// Each call appends its bytes to `out`. The writer's memory holds as long
// as nothing else writes to the terminal in between.
class CellWriter {
 public:
  explicit CellWriter(ColourDepth depth) : depth_(depth) {}

  // Forgets the cursor and the colours: the next cell sends both.
  void forget() {
    cursor_known_ = false;
    style_.reset();
  }
  void set_terminal_columns(int columns) { terminal_columns_ = columns; }

  // Writes one glyph (UTF-8 of one character cell wide) at the terminal's
  // 0-based `row`, `column`.
  void put(std::string& out, int row, int column, const CellStyle& style, std::string_view glyph);
  // Moves the terminal's cursor, unless it stands there already.
  void move_to(std::string& out, int row, int column);
  // SGR 0: the terminal's own colours, as around the screen.
  void reset_style(std::string& out);

 private:
  void apply(std::string& out, const CellStyle& style);

  ColourDepth depth_;
  int terminal_columns_ = 80;
  bool cursor_known_ = false;
  int row_ = 0;
  int column_ = 0;
  std::optional<CellStyle> style_;
};

// CSI row;column H for 0-based coordinates.
void append_cursor_move(std::string& out, int row, int column);

}  // namespace korvanta
