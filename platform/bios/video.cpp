/*
 * Carries out the video services by changing emulated memory, the BIOS data area and the VGA state
 * together. A mode set is the starting point: it records the mode, and the cell functions later
 * read that record back to choose the segment they address. Nothing is cached here, so a mode
 * number written straight into the data area redirects the cell functions too. Functions that
 * change the screen hold a ScreenWrite object for as long as they write.
 */
#include "platform/bios/video.h"

#include <cstring>

#include "platform/bios/screen_write.h"
#include "platform/bios/vga_palette.h"

namespace korvanta {
namespace {

// The BIOS keeps one cursor position (column, row) for each of eight pages.
constexpr int kCursorPages = 8;
// Mode 12h shows 30 rows of 16-line characters.
constexpr int kGraphicsTextRows = kGraphicsHeight / 16;

bool adapter_has_palette_registers(Adapter adapter) { return adapter == Adapter::vga || adapter == Adapter::ega; }

// Each cell is two bytes, character first, so 80x25 cells cover 4000 bytes from the start of the
// segment; memory beyond that keeps its contents.
void clear_text_screen(Machine& machine, uint16_t segment) {
  uint32_t screen = Machine::linear(segment, 0);
  for (int cell = 0; cell < kTextRows * kTextColumns; ++cell) {
    machine.write8(screen + 2 * cell, ' ');
    machine.write8(screen + 2 * cell + 1, kAttributeNormal);
  }
}

}  // namespace

bool video_mode_supported(Adapter adapter, uint8_t mode) {
  switch (mode) {
    case kVideoModeTextGrey80:
    case kVideoModeTextColour80:
      return adapter == Adapter::vga || adapter == Adapter::ega || adapter == Adapter::cga;
    case kVideoModeTextMono:
      return adapter_is_monochrome(adapter);
    case kVideoModeVga640x480:
      return adapter_has_vga_graphics(adapter);
    default:
      return false;
  }
}

// Expects a number without bit 7: 83h would not count as text. Modes 0 and 1 count although
// video_mode_supported refuses them.
bool is_text_video_mode(uint8_t mode) { return mode <= kVideoModeTextColour80 || mode == kVideoModeTextMono; }

bool set_video_mode(Machine& machine, uint8_t mode) {
  const bool keep_memory = (mode & kVideoModeKeepMemory) != 0;
  // Bit 7 has to come off before the support check: 83h is mode 3 with the memory kept. The check
  // in turn comes before the first write, so a refused mode leaves the machine as it was.
  mode = static_cast<uint8_t>(mode & ~kVideoModeKeepMemory);
  if (!video_mode_supported(machine.settings().adapter, mode)) return false;

  ScreenWrite write(machine);
  VgaState& vga = machine.state().vga;
  if (mode == kVideoModeVga640x480) {
    if (!keep_memory) std::memset(vga.planes, 0, sizeof vga.planes);
  } else if (!keep_memory) {
    clear_text_screen(machine, mode == kVideoModeTextMono ? kSegmentTextMono : kSegmentTextColour);
  }
  reset_vga_palette(vga);
  // Enables all four planes for writing, whatever mask was left by earlier use.
  vga.map_mask = 0x0F;

  machine.set_bda8(kBdaVideoMode, mode);
  machine.set_bda16(kBdaVideoColumns, kTextColumns);
  // The data area holds the number of the last row, not the count: 24 for 25 text rows, 29 for the
  // 30 rows of mode 12h.
  machine.set_bda8(kBdaVideoRows,
                   static_cast<uint8_t>((mode == kVideoModeVga640x480 ? kGraphicsTextRows : kTextRows) - 1));
  for (int page = 0; page < kCursorPages; ++page) {
    machine.set_bda16(static_cast<uint16_t>(kBdaCursorPosition + 2 * page), 0);
  }
  set_cursor_shape(machine, mode == kVideoModeTextMono ? kCursorShapeMono : kCursorShapeColour);
  return true;
}

uint8_t current_video_mode(const Machine& machine) {
  // set_video_mode stores the number without bit 7; the mask covers a byte that was put there some
  // other way.
  return static_cast<uint8_t>(machine.bda8(kBdaVideoMode) & ~kVideoModeKeepMemory);
}

CursorPosition cursor_position(const Machine& machine) {
  // The column lies in the lower byte and the row in the higher one, the reverse of the order in
  // CursorPosition.
  return {machine.bda8(kBdaCursorPosition + 1), machine.bda8(kBdaCursorPosition)};
}

void set_cursor_position(Machine& machine, CursorPosition position) {
  ScreenWrite write(machine);
  machine.set_bda8(kBdaCursorPosition, position.column);
  machine.set_bda8(kBdaCursorPosition + 1, position.row);
}

uint16_t cursor_shape(const Machine& machine) { return machine.bda16(kBdaCursorShape); }

void set_cursor_shape(Machine& machine, uint16_t shape) {
  // The BIOS data area keeps the end line first, then the start line: the
  // little-endian order of the word.
  ScreenWrite write(machine);
  machine.set_bda16(kBdaCursorShape, shape);
}

bool set_palette_registers(Machine& machine, const std::array<uint8_t, 16>& registers, uint8_t border) {
  if (!adapter_has_palette_registers(machine.settings().adapter)) return false;
  ScreenWrite write(machine);
  VgaState& vga = machine.state().vga;
  // Values are stored as given; text_colour_rgb cuts them to six bits when it reads them.
  for (size_t i = 0; i < registers.size(); ++i) vga.attribute_palette[i] = registers[i];
  vga.border = border;
  return true;
}

bool set_standard_palette_registers(Machine& machine) {
  return set_palette_registers(machine, kStandardAttributePalette, 0);
}

uint16_t text_memory_segment(const Machine& machine) {
  return current_video_mode(machine) == kVideoModeTextMono ? kSegmentTextMono : kSegmentTextColour;
}

TextCell read_text_cell(const Machine& machine, int row, int column) {
  // The range check must precede the cast below, which would wrap a negative offset into a
  // valid-looking one. Inside the screen the largest offset is 2 * (24 * 80 + 79) = 3998.
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) {
    return {' ', kAttributeNormal};
  }
  uint32_t address =
      Machine::linear(text_memory_segment(machine), static_cast<uint16_t>(2 * (row * kTextColumns + column)));
  return {machine.read8(address), machine.read8(address + 1)};
}

void write_text_cell(Machine& machine, int row, int column, TextCell cell) {
  if (row < 0 || row >= kTextRows || column < 0 || column >= kTextColumns) return;
  ScreenWrite write(machine);
  uint32_t address =
      Machine::linear(text_memory_segment(machine), static_cast<uint16_t>(2 * (row * kTextColumns + column)));
  machine.write8(address, cell.character);
  machine.write8(address + 1, cell.attribute);
}

}  // namespace korvanta
