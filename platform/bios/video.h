// The BIOS video services of the emulated PC: mode set and query, the
// hardware cursor, the palette registers and the cells of the text screen.
// The console and the interrupt 10h service both work through these, so the
// BIOS data area always says what the screen shows.
#pragma once

#include <array>
#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

// Cursor shapes as the BIOS sets them: start line in the high byte, end
// line in the low byte.
inline constexpr uint16_t kCursorShapeColour = 0x0607;
inline constexpr uint16_t kCursorShapeMono = 0x0B0C;

// Bit 7 of a requested mode keeps the video memory as it is.
inline constexpr uint8_t kVideoModeKeepMemory = 0x80;

// The attribute a mode set clears the text screen with: light grey on black.
inline constexpr uint8_t kAttributeNormal = 0x07;

// True when `adapter` can show BIOS video mode `mode`: 12h on a VGA only,
// 7 on a Hercules or MDA only, 2 and 3 on a VGA, EGA or CGA.
bool video_mode_supported(Adapter adapter, uint8_t mode);
// True for the text modes 0-3 and 7.
bool is_text_video_mode(uint8_t mode);

// Sets BIOS video mode `mode` (bit 7: keep memory): clears the mode's text
// screen with blanks in attribute 07h, or the four planes for mode 12h;
// standard palette; BIOS data area mode, columns, rows, cursor 0,0 on every
// page and the mode's cursor shape. Returns false and changes nothing when
// the machine's adapter cannot show the mode.
bool set_video_mode(Machine& machine, uint8_t mode);
// The mode the BIOS data area records.
uint8_t current_video_mode(const Machine& machine);

// Hardware cursor of page 0, counted from 0 as the BIOS keeps it.
struct CursorPosition {
  uint8_t row;
  uint8_t column;
};
CursorPosition cursor_position(const Machine& machine);
void set_cursor_position(Machine& machine, CursorPosition position);
uint16_t cursor_shape(const Machine& machine);
void set_cursor_shape(Machine& machine, uint16_t shape);

// Sets the sixteen attribute palette registers and the border. Only an EGA
// or a VGA has them; on other adapters nothing happens and false comes back.
bool set_palette_registers(Machine& machine, const std::array<uint8_t, 16>& registers, uint8_t border);
// The standard registers (0-5, 20, 7, 56-63) with border 0.
bool set_standard_palette_registers(Machine& machine);

// Segment of the text screen in the current mode: B000h for the monochrome
// mode 7, B800h otherwise.
uint16_t text_memory_segment(const Machine& machine);

// One cell of the 80x25 text screen of page 0, counted from 0. A position
// outside the screen reads as a blank in attribute 07h and is not written.
struct TextCell {
  uint8_t character;
  uint8_t attribute;
};
TextCell read_text_cell(const Machine& machine, int row, int column);
void write_text_cell(Machine& machine, int row, int column, TextCell cell);

}  // namespace korvanta
