#include "frontends/terminal/cell_writer.h"

namespace korvanta {

void append_cursor_move(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row + 1);
  out += ';';
  out += std::to_string(column + 1);
  out += 'H';
}

void CellWriter::put(std::string& out, int row, int column, const CellStyle& style, std::string_view glyph) {
  move_to(out, row, column);
  apply(out, style);
  // Without colours, text in its background's colour is shown as a blank.
  out += depth_ == ColourDepth::kNoColour && mono_look(style.foreground, style.background).hidden ? " " : glyph;
  // In the last column the terminal keeps its cursor there with a wrap
  // pending; where the next glyph would land depends on the terminal.
  if (column + 1 < terminal_columns_) {
    column_ = column + 1;
  } else {
    cursor_known_ = false;
  }
}

void CellWriter::move_to(std::string& out, int row, int column) {
  if (cursor_known_ && row_ == row && column_ == column) return;
  append_cursor_move(out, row, column);
  cursor_known_ = true;
  row_ = row;
  column_ = column;
}

void CellWriter::reset_style(std::string& out) {
  out += "\x1b[0m";
  style_.reset();
}

void CellWriter::apply(std::string& out, const CellStyle& style) {
  std::string parameters;
  if (depth_ == ColourDepth::kNoColour) {
    // Intensity and reverse video only: every change restates the cell's
    // whole look after an SGR 0.
    const MonoLook look = mono_look(style.foreground, style.background);
    if (style_) {
      const MonoLook before = mono_look(style_->foreground, style_->background);
      if (look.bold == before.bold && look.reverse == before.reverse && style.blink == style_->blink &&
          style.underline == style_->underline)
        return;
    }
    parameters = "0";
    if (look.bold) parameters += ";1";
    if (look.reverse) parameters += ";7";
    if (style.blink) parameters += ";5";
    if (style.underline) parameters += ";4";
  } else if (!style_) {
    parameters = "0";
    if (style.blink) parameters += ";5";
    if (style.underline) parameters += ";4";
    append_foreground(parameters, style.foreground, depth_);
    append_background(parameters, style.background, depth_);
  } else {
    if (style.blink != style_->blink) parameters += style.blink ? ";5" : ";25";
    if (style.underline != style_->underline) parameters += style.underline ? ";4" : ";24";
    if (!same_rgb(style.foreground, style_->foreground)) append_foreground(parameters, style.foreground, depth_);
    if (!same_rgb(style.background, style_->background)) append_background(parameters, style.background, depth_);
    if (parameters.empty()) return;
    parameters.erase(0, 1);
  }
  out += "\x1b[";
  out += parameters;
  out += 'm';
  style_ = style;
}

}  // namespace korvanta
