/*
 * Works out which text cells look different between two frames or two blink phases, and repaints
 * just those. Damage is gathered as whole rows first and then as single cells outside them, so
 * that a cell is not painted twice. The same damage gives a pixel rectangle for the part to send
 * on. A separate record of the last snapshot's parts tells whether a new snapshot would make the
 * same frame.
 */
#include "frontends/window/text_damage.h"

#include <algorithm>
#include <cstring>

namespace korvanta {
namespace {

bool same_colours(const TextScreen& a, const TextScreen& b) {
  for (size_t i = 0; i < a.colours.size(); ++i) {
    const Rgb &left = a.colours[i], &right = b.colours[i];
    if (left.red != right.red || left.green != right.green || left.blue != right.blue) return false;
  }
  return true;
}

// A first line below the last, such as 14 to 13, hides the cursor whatever the other flags say.
bool cursor_shows(const TextFrame& frame, BlinkPhase phase) {
  return frame.screen.cursor_visible && phase.cursor_shown && frame.cursor.first <= frame.cursor.last;
}

void add_blinking_cells(TextDamage& damage, const TextFrame& frame) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      if (frame.screen.cell(row, column).blink) damage.add_cell(row, column);
    }
  }
}

}  // namespace

void TextDamage::add_cell(int row, int column) {
  // A listed row already covers the cell. This works only if rows are marked before cells are
  // added, as text_damage does.
  if (rows[row]) return;
  const CellPlace place{row, column};
  if (std::find(cells.begin(), cells.end(), place) == cells.end()) cells.push_back(place);
}

bool TextDamage::empty() const {
  return cells.empty() && std::none_of(rows.begin(), rows.end(), [](bool row) { return row; });
}

PixelArea TextDamage::bounds() const {
  // The limits start inside out, so the first row or cell found sets them all; bottom stays -1
  // when there is nothing to paint.
  int top = kTextRows, bottom = -1, left = kTextColumns, right = -1;
  for (int row = 0; row < kTextRows; ++row) {
    if (!rows[row]) continue;
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = 0;
    right = kTextColumns - 1;
  }
  for (const CellPlace& cell : cells) {
    top = std::min(top, cell.row);
    bottom = std::max(bottom, cell.row);
    left = std::min(left, cell.column);
    right = std::max(right, cell.column);
  }
  if (bottom < 0) return {};
  // The right and bottom cells are included, hence the + 1. With 8x16 glyphs, cells (2,5) and
  // (4,3) give x 24, y 32, width 24, height 48, which also takes in unchanged cells between them.
  return {left * kGlyphWidth, top * kGlyphHeight, (right - left + 1) * kGlyphWidth, (bottom - top + 1) * kGlyphHeight};
}

TextDamage text_damage(const TextFrame& shown, BlinkPhase shown_phase, const TextFrame& next, BlinkPhase next_phase) {
  TextDamage damage;
  // A changed colour can alter cells whose contents are equal, so comparing cells would miss it.
  // With every row listed, the cursor and blinking cells need no entry of their own.
  if (!same_colours(shown.screen, next.screen)) {
    damage.rows.fill(true);
    return damage;
  }
  for (int row = 0; row < kTextRows; ++row) {
    const auto* before = &shown.screen.cells[static_cast<size_t>(row) * kTextColumns];
    const auto* after = &next.screen.cells[static_cast<size_t>(row) * kTextColumns];
    damage.rows[row] = !std::equal(before, before + kTextColumns, after);
  }
  // The cursor's cells: where it was shown and where it shows now, when
  // either differs in place, lines or phase.
  const bool was = cursor_shows(shown, shown_phase), is = cursor_shows(next, next_phase);
  const bool moved = shown.screen.cursor_row != next.screen.cursor_row ||
                     shown.screen.cursor_column != next.screen.cursor_column || !(shown.cursor == next.cursor);
  // A cursor hidden in both frames adds nothing, even if it moved. One that changed only its lines
  // names the same cell twice, and add_cell drops the second.
  if (was != is || (is && moved)) {
    if (was) damage.add_cell(shown.screen.cursor_row, shown.screen.cursor_column);
    if (is) damage.add_cell(next.screen.cursor_row, next.screen.cursor_column);
  }
  if (shown_phase.characters_shown != next_phase.characters_shown) add_blinking_cells(damage, next);
  return damage;
}

// Both phases are tested against one frame, so a cursor that is hidden there, or has an empty line
// range, adds nothing at a blink edge.
TextDamage blink_damage(const TextFrame& shown, BlinkPhase shown_phase, BlinkPhase next_phase) {
  TextDamage damage;
  if (cursor_shows(shown, shown_phase) != cursor_shows(shown, next_phase)) {
    damage.add_cell(shown.screen.cursor_row, shown.screen.cursor_column);
  }
  if (shown_phase.characters_shown != next_phase.characters_shown) add_blinking_cells(damage, shown);
  return damage;
}

bool TextFrameSource::same_as(const ScreenSnapshot& snapshot) const {
  // Until keep has run, the stored parts are only zeros, which a real snapshot could match; kept_
  // rules that out.
  return kept_ && snapshot.mode == mode_ && snapshot.cursor.row == cursor_.row &&
         snapshot.cursor.column == cursor_.column && snapshot.cursor_shape == cursor_shape_ && snapshot.text == text_ &&
         std::memcmp(snapshot.vga.attribute_palette, attribute_palette_, sizeof attribute_palette_) == 0 &&
         std::memcmp(snapshot.vga.colour_table, colour_table_, sizeof colour_table_) == 0;
}

// Must store every part that same_as compares; a part missing here would be compared against a
// stale value.
void TextFrameSource::keep(const ScreenSnapshot& snapshot) {
  kept_ = true;
  mode_ = snapshot.mode;
  cursor_ = snapshot.cursor;
  cursor_shape_ = snapshot.cursor_shape;
  text_ = snapshot.text;
  std::memcpy(attribute_palette_, snapshot.vga.attribute_palette, sizeof attribute_palette_);
  std::memcpy(colour_table_, snapshot.vga.colour_table, sizeof colour_table_);
}

// Pixels outside the damage are left as they are, so the image must already hold the frame and
// phase the damage was measured from.
void paint_text_damage(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, const TextDamage& damage,
                       ScreenImage& image) {
  for (int row = 0; row < kTextRows; ++row) {
    if (!damage.rows[row]) continue;
    for (int column = 0; column < kTextColumns; ++column) paint_text_cell(frame, font, phase, row, column, image);
  }
  for (const CellPlace& cell : damage.cells) paint_text_cell(frame, font, phase, cell.row, cell.column, image);
}

}  // namespace korvanta
