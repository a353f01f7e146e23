/*
 * Turns the machine's text screen into what a viewer sees: characters with resolved attributes,
 * the sixteen colours and the cursor. The Machine overload first takes a snapshot and hands it to
 * the ScreenSnapshot overload, which decodes every cell from that one copy. same_screen compares
 * two such results, while last_screen_text reads cells straight from the machine and yields plain
 * text.
 */
#include "frontends/screen/text_screen.h"

#include <memory>

#include "frontends/screen/colour_sgr.h"
#include "platform/bios/video.h"
#include "platform/cp437.h"

namespace korvanta {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kCursorOffBit = 0x20;
constexpr uint8_t kCursorLineMask = 0x1F;

// The monochrome adapter knows five looks, not colours.
ShownCell mono_cell(uint8_t character, uint8_t attribute) {
  ShownCell cell{.character = character, .blink = (attribute & kBlinkBit) != 0};
  // Leaves out the blink and bright bits, so 0x08, 0x80 and 0x88 count as hidden just like 0x00.
  const uint8_t look = attribute & 0x77;
  const uint8_t bright = (attribute & 0x08) != 0 ? 15 : 7;
  if (look == 0x00) {
    cell.foreground = 0;
  } else if (look == 0x70) {
    cell.foreground = 0;
    cell.background = 7;
  } else {
    cell.foreground = bright;
    // Attribute 0x09 gives look 0x01: bright foreground 15 with an underline.
    cell.underline = (attribute & 0x07) == 0x01;
  }
  return cell;
}

}  // namespace

bool same_screen(const TextScreen& a, const TextScreen& b) {
  // A cursor that moved makes the screens differ even while it is hidden.
  if (a.cursor_visible != b.cursor_visible || a.cursor_row != b.cursor_row || a.cursor_column != b.cursor_column ||
      a.cells != b.cells) {
    return false;
  }
  // The whole table counts, so a changed colour that no cell uses is a difference too.
  for (size_t i = 0; i < a.colours.size(); ++i) {
    if (!same_rgb(a.colours[i], b.colours[i])) return false;
  }
  return true;
}

bool cursor_shape_visible(uint16_t shape) {
  const auto start = static_cast<uint8_t>(shape >> 8);
  const auto end = static_cast<uint8_t>(shape & 0xFF);
  return (start & kCursorOffBit) == 0 && (start & kCursorLineMask) <= (end & kCursorLineMask);
}

TextScreen capture_text_screen(const ScreenSnapshot& snapshot) {
  TextScreen screen;
  const bool mono = snapshot.mode == kVideoModeTextMono;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const uint8_t character = snapshot.character(row, column);
      const uint8_t attribute = snapshot.attribute(row, column);
      ShownCell& shown = screen.cells[row * kTextColumns + column];
      if (mono) {
        shown = mono_cell(character, attribute);
      } else {
        // Attribute 0x9E gives foreground 14, background 1 and blink.
        shown = ShownCell{.character = character,
                          .foreground = static_cast<uint8_t>(attribute & 0x0F),
                          .background = static_cast<uint8_t>((attribute >> 4) & 0x07),
                          .blink = (attribute & kBlinkBit) != 0};
      }
    }
  }
  for (uint8_t colour = 0; colour < 16; ++colour) {
    screen.colours[colour] = text_colour_rgb(snapshot.vga, colour);
  }
  const CursorPosition cursor = snapshot.cursor;
  screen.cursor_row = cursor.row;
  screen.cursor_column = cursor.column;
  // A cursor placed outside the 80x25 cells counts as hidden, whatever its shape.
  screen.cursor_visible =
      cursor_shape_visible(snapshot.cursor_shape) && cursor.row < kTextRows && cursor.column < kTextColumns;
  return screen;
}

TextScreen capture_text_screen(const Machine& machine) {
  // One copy per thread, kept: it holds the planes too.
  thread_local const auto snapshot = std::make_unique<ScreenSnapshot>();
  thread_local ScreenReader reader;
  // The next call on this thread overwrites the snapshot; the TextScreen returned holds its own
  // values and is not affected.
  reader.take(machine, *snapshot);
  return capture_text_screen(*snapshot);
}

std::string last_screen_text(const Machine& machine) {
  if (!is_text_video_mode(current_video_mode(machine))) return {};
  std::string text;
  size_t kept = 0;  // the text up to the last row that is not blank
  for (int row = 0; row < kTextRows; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      line += static_cast<char>(read_text_cell(machine, row, column).character);
    }
    // The explicit length 3 keeps the leading NUL in the set. NUL, space and 0xFF all look blank
    // in code page 437, and they are trimmed before the UTF-8 conversion, while one byte is still
    // one cell.
    const size_t end = line.find_last_not_of(std::string_view("\0 \xFF", 3));
    line.resize(end == std::string::npos ? 0 : end + 1);
    text += cp437_to_utf8(line);
    text += "\r\n";
    // With text in rows 0 and 2, the empty line of row 1 stays and rows 3 to 24 are cut; an
    // all-blank screen leaves kept at 0 and the result empty.
    if (!line.empty()) kept = text.size();
  }
  text.resize(kept);
  return text;
}

}  // namespace korvanta
