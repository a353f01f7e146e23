// libvterm as the terminal the renderer's bytes go to, for the terminal
// frontend's tests: the cells, colours and cursor it ends up showing.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>

#include "platform/bios/vga_palette.h"

namespace korvanta::testing {

// Bytes go in through feed() and run through libvterm's parser at once; the readers then query the
// resulting screen, so no list of changes is kept. Copying is deleted because libvterm holds
// pointers to this object and the destructor frees the terminal.
class VtermScreen {
 public:
  VtermScreen(int rows, int columns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // A lambda without captures converts to the C function pointer libvterm wants, so the object
    // has to come back through user. Returning 1 reports the property as handled.
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VtermScreen*>(user)->cursor_visible_ = value->boolean != 0;
      return 1;
    };
    // libvterm keeps the address of the callbacks rather than a copy, which is why they are a
    // member and not a local.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    // Without this libvterm has no second buffer, and a switch to the alternate screen would leave
    // the main one in place.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }

  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    // A position outside the screen leaves the cell as it was, so the zeroed value above reads as
    // an empty cell.
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  char32_t glyph(int row, int column) const { return cell(row, column).chars[0]; }
  // The colour is taken by value because the conversion from a palette index or default rewrites
  // it in place.
  Rgb rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }
  Rgb foreground(int row, int column) const { return rgb(cell(row, column).fg); }
  Rgb background(int row, int column) const { return rgb(cell(row, column).bg); }

  // The text of a row as UTF-8, blanks for empty cells.
  std::string row_text(int row) const {
    std::string text;
    int rows = 0, columns = 0;
    vterm_get_size(vt_, &rows, &columns);
    for (int column = 0; column < columns; ++column) {
      char32_t c = glyph(row, column);
      if (c == 0) c = U' ';
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else {
        // One byte per column keeps string positions equal to column numbers; code points from 80h
        // up can be checked through glyph().
        text += '?';
      }
    }
    return text;
  }

  VTermPos cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position;
  }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  bool cursor_visible_ = true;
};

}  // namespace korvanta::testing
