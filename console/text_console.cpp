#include "console/text_console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/error.h"
#include "console/number_text.h"
#include "platform/bios/screen_write.h"
#include "platform/bios/video.h"

namespace korvanta {
namespace {

// Rows 1-24 scroll; row 25 moves only when it is written or cleared.
constexpr int kScrollBottomRow = kTextRows - 1;

// Control characters the output obeys; every other code is a glyph.
constexpr uint8_t kBell = 7;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kHome = 11;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCursorRight = 28;
constexpr uint8_t kCursorLeft = 29;
constexpr uint8_t kCursorUp = 30;
constexpr uint8_t kCursorDown = 31;

constexpr int kTabWidth = 8;
constexpr int kLongestFittedItem = kTextColumns;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kBackgroundBits = 0x70;

// T or Y: yes; F or N: no; anything else leaves the detection standing.
bool detected_or_overridden(const EnvironmentLookup& environment, std::string_view name, bool detected) {
  if (!environment) return detected;
  std::optional<std::string> value = environment(name);
  if (!value || value->empty()) return detected;
  switch ((*value)[0]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return false;
    default:
      return detected;
  }
}

}  // namespace

TextConsole::TextConsole(Machine& machine, const EnvironmentLookup& environment)
    : machine_(machine), start_mode_(current_video_mode(machine)), start_cursor_shape_(cursor_shape(machine)) {
  CursorPosition cursor = cursor_position(machine);
  row_ = std::min<int>(cursor.row, kTextRows - 1) + 1;
  column_ = std::min<int>(cursor.column, kTextColumns - 1) + 1;
  set_standard_palette_registers(machine);

  const Adapter adapter = machine.settings().adapter;
  const bool equipment_coprocessor = (machine.bda16(kBdaEquipmentWord) & 0x0002) != 0;
  coprocessor_present_ = detected_or_overridden(environment, "87", equipment_coprocessor);
  cga_snow_check_ = detected_or_overridden(environment, "CGASNOWCHK", adapter == Adapter::cga);
  hercules_adapter_ = detected_or_overridden(environment, "HERC", adapter == Adapter::hercules);
  // No adapter of this machine is an InColor card, so only the variable can say so.
  hercules_incolor_ = detected_or_overridden(environment, "HINCOLOR", false);
  sync_hardware_cursor();
}

DisplayMode TextConsole::display_mode() const {
  return shows_text() ? DisplayMode::text_mode : DisplayMode::vga_graphics;
}

void TextConsole::set_display_mode(DisplayMode mode) {
  const bool mono = adapter_is_monochrome(machine_.settings().adapter);
  const uint8_t wanted =
      mode == DisplayMode::vga_graphics ? kVideoModeVga640x480 : (mono ? kVideoModeTextMono : kVideoModeTextGrey80);
  if (current_video_mode(machine_) == wanted) return;
  ScreenWrite write(machine_);
  if (!set_video_mode(machine_, wanted)) raise_error(error::kInvalidArgument);
  attribute_ = kAttributeNormal;
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  sync_hardware_cursor();
}

void TextConsole::clear_screen() {
  ScreenWrite write(machine_);  // one change for the whole operation
  blank_screen();
  row_ = 1;
  column_ = 1;
  wrap_pending_ = false;
  sync_hardware_cursor();
}

void TextConsole::set_colour(std::optional<int> foreground, std::optional<int> background) {
  if ((foreground && (*foreground < 0 || *foreground > 31)) || (background && (*background < 0 || *background > 15))) {
    raise_error(error::kInvalidArgument);
  }
  int attribute = attribute_;
  if (foreground) {
    attribute &= ~(kForegroundBits | kBlinkBit);
    attribute |= (*foreground & kForegroundBits) | (*foreground >= 16 ? kBlinkBit : 0);
  }
  if (background) {
    attribute &= ~kBackgroundBits;
    attribute |= (*background % 8) << 4;
  }
  attribute_ = static_cast<uint8_t>(attribute);
  sync_hardware_cursor();
}

void TextConsole::move_cursor(std::optional<int> row, std::optional<int> column) {
  if ((row && (*row < 1 || *row > kTextRows)) || (column && (*column < 1 || *column > kTextColumns))) {
    raise_error(error::kInvalidArgument);
  }
  if (row) row_ = *row;
  if (column) column_ = *column;
  wrap_pending_ = false;
  sync_hardware_cursor();
}

void TextConsole::write_text(std::string_view text) { write_item(text, true); }

void TextConsole::write_raw(std::string_view text) { write_item(text, false); }

// The blank belongs to the item, so it counts when the fit at column 80 is tested.
void TextConsole::write_number(double number) { write_item(number_text(number) + ' ', true); }

void TextConsole::write_newline() {
  ScreenWrite write(machine_);
  newline();
  sync_hardware_cursor();
}

void TextConsole::restore_at_end() {
  ScreenWrite write(machine_);
  set_standard_palette_registers(machine_);
  if (current_video_mode(machine_) != start_mode_ && set_video_mode(machine_, start_mode_)) {
    // The switch cleared the screen and put the cursor home, where DOS
    // writes its prompt.
    attribute_ = kAttributeNormal;
    row_ = 1;
    column_ = 1;
    wrap_pending_ = false;
  }
  sync_hardware_cursor();
  set_cursor_shape(machine_, start_cursor_shape_);
}

void TextConsole::write_item(std::string_view text, bool fit_item) {
  if (text.empty()) return;
  ScreenWrite write(machine_);  // the whole item is one change of the screen
  const int length = static_cast<int>(std::min<size_t>(text.size(), kLongestFittedItem + 1));
  if (fit_item && !wrap_pending_ && length <= kLongestFittedItem && column_ + length - 1 > kTextColumns) {
    newline();
  }
  for (size_t i = 0; i < text.size(); ++i) {
    put_character(static_cast<uint8_t>(text[i]), i + 1 < text.size());
  }
  sync_hardware_cursor();
}

void TextConsole::put_character(uint8_t character, bool more_follow) {
  switch (character) {
    case kBell:
      // A bell moves nothing, yet it counts as more of the item: a glyph in column 80 of row 24
      // with a bell after it scrolls at once.
      if (on_bell) on_bell();
      return;
    case kTab:
      tab(more_follow);
      return;
    // Each of the two is a whole newline, so the pair 13, 10 moves down two rows.
    case kLineFeed:
    case kCarriageReturn:
      newline();
      return;
    case kHome:
      row_ = 1;
      column_ = 1;
      wrap_pending_ = false;
      return;
    case kFormFeed:
      clear_screen();
      return;
    case kCursorRight:
    case kCursorLeft:
    case kCursorUp:
    case kCursorDown:
      move_by_control(character);
      return;
    default:
      store(character, more_follow);
  }
}

void TextConsole::store(uint8_t character, bool more_follow) {
  if (wrap_pending_) {
    scroll_window();
    wrap_pending_ = false;  // row 24, column 1 already
  }
  if (shows_text()) write_text_cell(machine_, row_ - 1, column_ - 1, {character, attribute_});
  if (column_ < kTextColumns) {
    ++column_;
    return;
  }
  column_ = 1;
  if (row_ < kScrollBottomRow) {
    ++row_;
    return;
  }
  // The wrap stays pending on the bottom rows, so a frame line that ends
  // in column 80 never scrolls the screen; only more text of the same item
  // scrolls at once.
  row_ = kScrollBottomRow;
  if (more_follow) {
    scroll_window();
  } else {
    wrap_pending_ = true;
  }
}

void TextConsole::tab(bool more_follow) {
  // Blanks up to the next column 8k + 1; the blank that reaches it is the
  // last one the tab writes.
  do {
    // From column 5 blanks fill 5 to 8 and the cursor stops at 9; from column 9 a full eight are
    // written, which is why the loop tests only after a blank.
    const bool last_blank = column_ % kTabWidth == 0;
    store(' ', more_follow || !last_blank);
  } while (!wrap_pending_ && (column_ - 1) % kTabWidth != 0);
}

void TextConsole::move_by_control(uint8_t character) {
  // These moves keep to the scroll window: they never leave rows 1-24 for
  // row 25, and a move from a pending wrap starts at row 24, column 1.
  wrap_pending_ = false;
  switch (character) {
    case kCursorRight:
      // At column 80 of row 24 or 25 there is no further place, so the cursor stays.
      if (column_ < kTextColumns) {
        ++column_;
      } else if (row_ < kScrollBottomRow) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > 1) {
        --column_;
      } else if (row_ > 1) {
        row_ = std::min(row_ - 1, kScrollBottomRow);
        column_ = kTextColumns;
      }
      break;
    case kCursorUp:
      if (row_ > 1) row_ = std::min(row_ - 1, kScrollBottomRow);
      break;
    case kCursorDown:
      if (row_ < kScrollBottomRow) ++row_;
      break;
    default:
      break;
  }
}

void TextConsole::newline() {
  // A line that filled row 24 to column 80 moves up only once here, because the pending wrap and
  // the newline share the scroll. On rows 1-23 the wrap has already gone down, so a newline after
  // a full line leaves an empty row.
  if (wrap_pending_ || row_ >= kScrollBottomRow) {
    scroll_window();
    row_ = kScrollBottomRow;
  } else {
    ++row_;
  }
  column_ = 1;
  wrap_pending_ = false;
}

void TextConsole::scroll_window() {
  if (!shows_text()) return;
  // Top row first, so each row is read before the next pass overwrites it. The last row read is
  // index 23, so row 25 stays put.
  for (int row = 1; row < kScrollBottomRow; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      write_text_cell(machine_, row - 1, column, read_text_cell(machine_, row, column));
    }
  }
  for (int column = 0; column < kTextColumns; ++column) {
    write_text_cell(machine_, kScrollBottomRow - 1, column, {' ', attribute_});
  }
}

void TextConsole::blank_screen() {
  if (shows_text()) {
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        write_text_cell(machine_, row, column, {' ', attribute_});
      }
    }
    return;
  }
  // In the graphics mode the whole picture takes the background colour.
  const int background = (attribute_ & kBackgroundBits) >> 4;
  VgaState& vga = machine_.state().vga;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    std::memset(vga.planes[plane], (background >> plane) & 1 ? 0xFF : 0x00, kGraphicsWidth * kGraphicsHeight / 8);
  }
}

bool TextConsole::shows_text() const { return is_text_video_mode(current_video_mode(machine_)); }

void TextConsole::sync_hardware_cursor() {
  set_cursor_position(machine_, {static_cast<uint8_t>(row_ - 1), static_cast<uint8_t>(column_ - 1)});
}

}  // namespace korvanta
