/*
 * Turns a text screen into escape sequences, writing only the cells that differ from the frame
 * before. shown_, cursor_visible_ and writer_ together hold what the terminal is believed to show,
 * and an empty optional means unknown. render() compares against them, appends the changes to
 * `out` and updates them, so the output has to reach the terminal complete and in order. A
 * terminal that is too small gets a notice instead.
 */
#include "frontends/terminal/text_renderer.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace korvanta {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";  // the terminal shows the frame whole
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClearScreen = "\x1b[2J";

// The table is built on the first call. Its loop counts in an int because a uint8_t would wrap at
// 255 and never reach 256.
const std::string& glyph(uint8_t character) {
  static const std::array<std::string, 256> kGlyphs = [] {
    std::array<std::string, 256> glyphs;
    for (int i = 0; i < 256; ++i) append_utf8(glyphs[i], cp437_to_unicode(static_cast<uint8_t>(i)));
    return glyphs;
  }();
  return kGlyphs[character];
}

// Counts bytes as columns, so `text` has to be ASCII. A text of 20 on 60 columns starts at column
// 20; a longer one than the terminal is cut and starts at 0. Rows outside the terminal are
// dropped, as happens to the notice's first line on a single row.
void append_centred(std::string& out, TerminalSize size, int row, const std::string& text) {
  if (row < 0 || row >= size.rows || size.columns <= 0) return;
  const std::string shown = text.substr(0, static_cast<size_t>(size.columns));
  append_cursor_move(out, row, (size.columns - static_cast<int>(shown.size())) / 2);
  out += shown;
}

}  // namespace

// On 100x31 the 80x25 screen starts at row 3, column 10. The maximum keeps the origin from going
// negative on a smaller terminal.
ScreenOrigin screen_origin(TerminalSize size) {
  return {std::max(0, (size.rows - kTextRows) / 2), std::max(0, (size.columns - kTextColumns) / 2)};
}

bool screen_fits(TerminalSize size) { return size.columns >= kTextColumns && size.rows >= kTextRows; }

void TextRenderer::set_terminal_size(TerminalSize size) {
  if (size_ == size) return;
  const bool first = !size_;
  size_ = size;
  writer_.set_terminal_columns(size.columns);
  // A changed size moves the origin, so remains of the old frame have to be cleared; the first
  // size has no earlier frame to clear.
  invalidate(!first);
  notice_shown_ = false;
}

void TextRenderer::invalidate(bool clear) {
  shown_.reset();
  cursor_visible_.reset();
  writer_.forget();
  // A pending clear is kept even when a later call does not ask for one.
  clear_pending_ = clear_pending_ || clear;
}

CellStyle TextRenderer::style_of(const TextScreen& screen, const ShownCell& cell) const {
  return CellStyle{.foreground = screen.colours[cell.foreground],
                   .background = screen.colours[cell.background],
                   .blink = cell.blink,
                   .underline = cell.underline};
}

void TextRenderer::render(const TextScreen& screen, std::string& out) {
  const TerminalSize size = size_.value_or(TerminalSize{});
  if (!screen_fits(size)) {
    if (!notice_shown_) render_notice(out);
    return;
  }
  notice_shown_ = false;
  if (shown_ && same_screen(*shown_, screen)) return;

  const ScreenOrigin origin = screen_origin(size);
  std::string cells;
  if (clear_pending_) {
    // Many terminals fill erased cells with the current background, so the style is reset before
    // the clear.
    writer_.reset_style(cells);
    cells += kClearScreen;
    clear_pending_ = false;
  }
  // With the same colours a cell is unchanged when its numbers are: the
  // usual frame after a key changes a row or two of 2000 cells.
  bool same_colours = shown_.has_value();
  // Stays false when no frame is known; both shortcuts below are then skipped and every cell is
  // written.
  for (size_t i = 0; same_colours && i < screen.colours.size(); ++i) {
    same_colours = same_rgb(screen.colours[i], shown_->colours[i]);
  }
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const ShownCell& cell = screen.cell(row, column);
      if (same_colours && shown_->cell(row, column) == cell) continue;
      CellStyle style = style_of(screen, cell);
      // The palette changed, so equal numbers may now mean other colours. Comparing the resolved
      // colours repaints only cells that look different: a change to colour 3 leaves cells that do
      // not use it alone.
      if (shown_ && !same_colours) {
        const ShownCell& before = shown_->cell(row, column);
        CellStyle old_style = style_of(*shown_, before);
        if (before.character == cell.character && same_rgb(old_style.foreground, style.foreground) &&
            same_rgb(old_style.background, style.background) && before.blink == cell.blink &&
            before.underline == cell.underline) {
          continue;
        }
      }
      writer_.put(cells, origin.row + row, origin.column + column, style, glyph(cell.character));
    }
  }

  if (!cells.empty()) {
    out += kSyncBegin;
    // An unknown state counts as visible, so the cursor is hidden rather than seen jumping between
    // cells.
    if (cursor_visible_.value_or(true)) {
      out += kHideCursor;
      cursor_visible_ = false;
    }
    out += cells;
  }
  // Comes after the cells, since writing them moves the cursor, and inside the synchronised update
  // when there is one.
  render_cursor(screen, origin, out);
  if (!cells.empty()) out += kSyncEnd;
  shown_ = screen;
}

void TextRenderer::render_cursor(const TextScreen& screen, ScreenOrigin origin, std::string& out) {
  if (!screen.cursor_visible) {
    if (cursor_visible_.value_or(true)) out += kHideCursor;
    cursor_visible_ = false;
    return;
  }
  writer_.move_to(out, origin.row + screen.cursor_row, origin.column + screen.cursor_column);
  // Here unknown counts as hidden and above as visible, so after invalidate() the sequence is sent
  // either way.
  if (!cursor_visible_.value_or(false)) out += kShowCursor;
  cursor_visible_ = true;
}

void TextRenderer::render_notice(std::string& out) {
  const TerminalSize size = size_.value_or(TerminalSize{});
  writer_.reset_style(out);
  out += kClearScreen;
  out += kHideCursor;
  const int middle = size.rows / 2;
  append_centred(out, size, middle - 1, "KORVANTA needs a terminal of 80x25 characters;");
  append_centred(out, size, middle,
                 "this one has " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + ".");
  append_centred(out, size, middle + 1, "Keys are ignored until it is large enough.");
  append_centred(out, size, middle + 2, "Press Ctrl-C three times to end KORVANTA.");
  notice_shown_ = true;
  // The notice replaced the frame and moved the cursor without writer_, so both memories are
  // dropped. The pending clear wipes the notice once the screen fits.
  shown_.reset();
  cursor_visible_ = false;
  writer_.forget();
  clear_pending_ = true;
}

}  // namespace korvanta
