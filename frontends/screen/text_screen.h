// What the 80x25 text screen shows, taken from the machine in one go: each
// cell's character and colours as they look (through the palette), and the
// hardware cursor. The terminal renderer draws from this and nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/bios/vga_palette.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

struct ShownCell {
  uint8_t character = ' ';  // code page 437
  uint8_t foreground = 7;   // colour number 0-15
  uint8_t background = 0;   // colour number 0-15
  bool blink = false;       // attribute bit 7
  bool underline = false;   // monochrome mode only
  bool operator==(const ShownCell&) const = default;
};

inline constexpr int kTextCells = kTextRows * kTextColumns;

struct TextScreen {
  std::array<ShownCell, kTextCells> cells{};
  // The colour each colour number shows, through the attribute palette and
  // the colour table.
  std::array<Rgb, 16> colours{};
  bool cursor_visible = false;
  uint8_t cursor_row = 0;  // 0-based
  uint8_t cursor_column = 0;

  const ShownCell& cell(int row, int column) const { return cells[row * kTextColumns + column]; }
};

bool same_screen(const TextScreen& a, const TextScreen& b);

// False when the BIOS cursor shape switches the cursor off: bit 5 of the
// start line set, or a start line below the end line.
bool cursor_shape_visible(uint16_t shape);

// The machine's text screen as it looks now. Attribute bit 7 is blink (the
// VGA's setting after a mode set), so backgrounds are 0-7; in the
// monochrome mode 7 the attribute means normal, bright, underlined,
// reverse or hidden text.
TextScreen capture_text_screen(const ScreenSnapshot& snapshot);
// The same from a consistent copy of the machine's screen taken now.
TextScreen capture_text_screen(const Machine& machine);

// The rows of the text screen as plain UTF-8 lines ending in CR LF, blanks
// at the ends of rows and blank rows at the bottom left out: what stays
// visible of a program's last screen. Empty in graphics mode.
std::string last_screen_text(const Machine& machine);

}  // namespace korvanta
