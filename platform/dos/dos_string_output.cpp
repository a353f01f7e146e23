/*
 * Puts bytes on the machine's text screen and moves the BIOS cursor along. Each call opens a
 * ScreenWrite and then a Teletype, which reads the mode, page size and cursor once, works on its
 * own copies while bytes pass through put, and stores the cursor when it is destroyed. Between
 * calls the position lives in the machine alone.
 */
#include "platform/dos/dos_string_output.h"

#include <cstdint>

#include "platform/bios/screen_write.h"
#include "platform/bios/video.h"

namespace korvanta {
namespace {

// The teletype's view of the screen: where the text memory lies and how
// big the current mode's page is, read from the BIOS data area.
class Teletype {
 public:
  explicit Teletype(Machine& machine) : machine_(machine) {
    has_cells_ = is_text_video_mode(current_video_mode(machine));
    screen_ = Machine::linear(text_memory_segment(machine), 0);
    const uint16_t columns = machine.bda16(kBdaVideoColumns);
    columns_ = columns == 0 ? kTextColumns : columns;
    const uint8_t last_row = machine.bda8(kBdaVideoRows);
    // The BIOS keeps the number of the last row, so 24 means 25 rows; zero is taken as not set.
    rows_ = last_row == 0 ? kTextRows : last_row + 1;
    const CursorPosition cursor = cursor_position(machine);
    column_ = cursor.column;
    row_ = cursor.row;
    // A cursor left outside the page would make cell address memory beyond the screen.
    if (column_ >= columns_) column_ = columns_ - 1;
    if (row_ >= rows_) row_ = rows_ - 1;
  }

  ~Teletype() { set_cursor_position(machine_, {static_cast<uint8_t>(row_), static_cast<uint8_t>(column_)}); }
  // A copy would store the cursor a second time on its own destruction.
  Teletype(const Teletype&) = delete;
  Teletype& operator=(const Teletype&) = delete;

  void put(uint8_t byte) {
    switch (byte) {
      case kBell:
        return;
      case kBackspace:
        if (column_ > 0) --column_;
        return;
      case kCarriageReturn:
        column_ = 0;
        return;
      case kLineFeed:
        line_feed();
        return;
      default:
        // Writes the character byte alone; the attribute is the next byte and stays.
        if (has_cells_) machine_.write8(cell(row_, column_), byte);
        // The wrap happens at once: after column 79 of 80 the cursor is already on the next row,
        // which may have scrolled.
        if (++column_ == columns_) {
          column_ = 0;
          line_feed();
        }
    }
  }

 private:
  static constexpr uint8_t kBell = 0x07;
  static constexpr uint8_t kBackspace = 0x08;
  static constexpr uint8_t kLineFeed = 0x0A;
  static constexpr uint8_t kCarriageReturn = 0x0D;

  // A cell is two bytes: row 1, column 2 of an 80-column page lies 164 bytes in.
  uint32_t cell(int row, int column) const { return screen_ + static_cast<uint32_t>(2 * (row * columns_ + column)); }

  void line_feed() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    if (!has_cells_) return;
    // The new bottom row takes the attribute found at the cursor, so a
    // coloured screen stays coloured as it scrolls.
    const uint8_t attribute = machine_.read8(cell(row_, column_) + 1);
    // Going downwards, each row is read before the next step overwrites it.
    for (int row = 1; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        machine_.write16(cell(row - 1, column), machine_.read16(cell(row, column)));
      }
    }
    for (int column = 0; column < columns_; ++column) {
      machine_.write8(cell(rows_ - 1, column), ' ');
      machine_.write8(cell(rows_ - 1, column) + 1, attribute);
    }
  }

  Machine& machine_;
  bool has_cells_ = false;
  uint32_t screen_ = 0;
  int columns_ = kTextColumns;
  int rows_ = kTextRows;
  int column_ = 0;
  int row_ = 0;
};

}  // namespace

void dos_write_string(Machine& machine, std::string_view text) {
  ScreenWrite write(machine);  // outlives the teletype, which sets the cursor last
  Teletype teletype(machine);
  for (char character : text) {
    if (character == '$') break;
    teletype.put(static_cast<uint8_t>(character));
  }
}

void dos_write_console(Machine& machine, std::string_view bytes) {
  ScreenWrite write(machine);
  Teletype teletype(machine);
  for (char character : bytes) teletype.put(static_cast<uint8_t>(character));
}

}  // namespace korvanta
