// The programs' 80x25 colour text screen: current colour, cursor, the wrap
// and deferred-scroll rules at the right edge and the bottom, and the switch
// to the 640x480 graphics mode of the title pictures.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/machine/environment.h"
#include "platform/machine/machine.h"

namespace korvanta {

enum class DisplayMode : uint8_t {
  text_mode,     // BIOS mode 2, or 7 on a monochrome adapter
  vga_graphics,  // BIOS mode 12h, 640x480 in 16 colours
};

// One per program. Does not own the machine, which must outlive it.
// Every operation leaves the BIOS hardware cursor at the console's cursor.
class TextConsole {
 public:
  // Takes over the machine's mode and cursor position and remembers them
  // with the cursor shape; current attribute 7 on 0; nothing is cleared.
  // Sets the standard palette registers and border on an EGA or VGA, and
  // reads the variables "87", "CGASNOWCHK", "HERC" and "HINCOLOR".
  explicit TextConsole(Machine& machine, const EnvironmentLookup& environment = host_environment);
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Sounds character 7 of the output; nothing when unset.
  std::function<void()> on_bell;

  // Switches, clears, and resets colour and cursor unless `mode` is already
  // in force. Error 5 when the adapter cannot show it.
  void set_display_mode(DisplayMode mode);
  // Blanks in the current attribute everywhere; cursor to row 1, column 1.
  void clear_screen();
  // Foreground 0-15, or 16-31 for blinking; background 0-15 (8-15 as 0-7).
  // An omitted value keeps its part. Error 5 out of range, nothing changed.
  void set_colour(std::optional<int> foreground, std::optional<int> background);
  // Row 1-25, column 1-80; an omitted value keeps its part; a pending wrap
  // is dropped. Error 5 out of range, nothing changed.
  void move_cursor(std::optional<int> row, std::optional<int> column);
  // Writes `text` (code page 437) as one item: an item of up to 80
  // characters that would pass column 80 begins on the next row.
  void write_text(std::string_view text);
  // Column 1 of the next row; from rows 24, 25 or a pending wrap the rows
  // 1-24 scroll and the cursor goes to row 24.
  void write_newline();
  // The number's text form and one blank, as one item.
  void write_number(double number);
  // Writes `text` by the character and wrap rules without the item-fit
  // newline: the fatal-error line, whose parts follow one another directly.
  void write_raw(std::string_view text);

  // The program's end: standard palette registers, the hardware cursor at
  // the console's cursor with the shape found at start, and the start mode
  // again (which clears the screen) when another mode is in force.
  void restore_at_end();

  uint8_t attribute() const { return attribute_; }
  void set_attribute(uint8_t attribute) { attribute_ = attribute; }
  // The cursor, 1-based; row 24, column 1 while a wrap is pending.
  int row() const { return row_; }
  int column() const { return column_; }
  // True after the last column of row 24 or 25 was written by the last
  // character of an item: the next character scrolls first.
  bool wrap_pending() const { return wrap_pending_; }
  // vga_graphics while the machine shows a graphics mode, else text_mode
  // (mode 3 included, though selecting text_mode from it is a real switch).
  DisplayMode display_mode() const;
  // The BIOS video mode the program started in.
  uint8_t start_mode() const { return start_mode_; }

  // What the console knows of the machine: detection, unless the
  // environment variable of the same meaning said yes or no.
  bool coprocessor_present() const { return coprocessor_present_; }  // "87"
  bool cga_snow_check() const { return cga_snow_check_; }            // "CGASNOWCHK"
  bool hercules_adapter() const { return hercules_adapter_; }        // "HERC"
  bool hercules_incolor() const { return hercules_incolor_; }        // "HINCOLOR"

 private:
  void write_item(std::string_view text, bool fit_item);
  void put_character(uint8_t character, bool more_follow);
  void store(uint8_t character, bool more_follow);
  void tab(bool more_follow);
  void move_by_control(uint8_t character);
  void newline();
  void scroll_window();
  void blank_screen();
  bool shows_text() const;
  void sync_hardware_cursor();

  Machine& machine_;
  uint8_t attribute_ = 0x07;
  int row_ = 1;
  int column_ = 1;
  bool wrap_pending_ = false;
  uint8_t start_mode_;
  uint16_t start_cursor_shape_;
  bool coprocessor_present_;
  bool cga_snow_check_;
  bool hercules_adapter_;
  bool hercules_incolor_;
};

}  // namespace korvanta
