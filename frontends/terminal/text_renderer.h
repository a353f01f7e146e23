// Draws the 80x25 text screen on a terminal, centred, and afterwards only
// the cells that changed: it keeps a copy of what the terminal shows. A
// terminal smaller than 80x25 gets a short notice instead until it grows.
#pragma once

#include <optional>
#include <string>

#include "frontends/screen/text_screen.h"
#include "frontends/terminal/cell_writer.h"

namespace korvanta {

struct TerminalSize {
  int columns = kTextColumns;
  int rows = kTextRows;
  bool operator==(const TerminalSize&) const = default;
};

// Where the 80x25 screen (or a picture of the same place) lies on a
// terminal of `size`: centred, 0-based.
struct ScreenOrigin {
  int row;
  int column;
};
ScreenOrigin screen_origin(TerminalSize size);
bool screen_fits(TerminalSize size);

class TextRenderer {
 public:
  // With `clear_first` the first frame wipes the terminal; without, it
  // draws over what is there (a screen the image before an exec left).
  TextRenderer(ColourDepth depth, bool clear_first) : writer_(depth), clear_pending_(clear_first) {}

  // A size other than the last one clears the terminal and redraws
  // everything; the first one only sets it.
  void set_terminal_size(TerminalSize size);
  // The next render redraws every cell; with `clear` it wipes the terminal
  // first (something else was drawn there). Without, the cells are simply
  // overwritten, so a screen that is already there does not flash.
  void invalidate(bool clear);

  // Appends the bytes that bring the terminal from what it shows to
  // `screen`; nothing when it shows it already.
  void render(const TextScreen& screen, std::string& out);

 private:
  void render_notice(std::string& out);
  void render_cursor(const TextScreen& screen, ScreenOrigin origin, std::string& out);
  CellStyle style_of(const TextScreen& screen, const ShownCell& cell) const;

  CellWriter writer_;
  std::optional<TerminalSize> size_;
  std::optional<TextScreen> shown_;  // what the terminal shows; unknown when empty
  bool clear_pending_;
  bool notice_shown_ = false;
  std::optional<bool> cursor_visible_;  // the terminal's cursor; unknown when empty
};

}  // namespace korvanta
