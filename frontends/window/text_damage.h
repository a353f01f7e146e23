// What of the 640x400 text picture must be painted again between two
// frames, so that the window repaints and uploads only that: a changed row
// its row, a cursor blink or move the cursor's cells, a character blink the
// blinking cells. No SDL here.
#pragma once

#include <array>
#include <vector>

#include "frontends/glyphs/screen_painter.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

struct CellPlace {
  int row = 0;  // 0-based
  int column = 0;
  bool operator==(const CellPlace&) const = default;
};

// A rectangle of the 640x400 picture, in pixels.
struct PixelArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const PixelArea&) const = default;
};

struct TextDamage {
  std::array<bool, kTextRows> rows{};  // whole rows to paint
  std::vector<CellPlace> cells;        // single cells to paint, in rows not listed above

  // Adds the cell at `row`, `column` unless its row or the cell is listed.
  void add_cell(int row, int column);
  bool empty() const;
  // The smallest rectangle around everything to paint; empty when nothing.
  PixelArea bounds() const;
};

// What differs between `shown` painted at `shown_phase` and `next` at
// `next_phase`: every row whose cells differ (every row when the colours
// do), the cells the cursor leaves, enters or blinks in, and the blinking
// cells when the character phase turns.
TextDamage text_damage(const TextFrame& shown, BlinkPhase shown_phase, const TextFrame& next, BlinkPhase next_phase);

// The same where the frame is the one shown and only the phase moves on (a
// blink edge at a screen nobody wrote): the cursor's cell when it blinks
// on or off, the blinking cells when the character phase turns. Compares
// no cells.
TextDamage blink_damage(const TextFrame& shown, BlinkPhase shown_phase, BlinkPhase next_phase);

// What a text frame is made of in a copy of the screen: the mode, the
// cursor and its shape, the text memory and the colours. A copy whose
// parts equal these makes the frame made from them last.
class TextFrameSource {
 public:
  bool same_as(const ScreenSnapshot& snapshot) const;
  void keep(const ScreenSnapshot& snapshot);

 private:
  bool kept_ = false;
  uint8_t mode_ = 0;
  CursorPosition cursor_{};
  uint16_t cursor_shape_ = 0;
  std::array<uint8_t, kTextScreenBytes> text_{};
  uint8_t attribute_palette_[16]{};
  uint8_t colour_table_[256][3]{};
};

// Paints what `damage` names of `frame` into `image` (640x400 already).
void paint_text_damage(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, const TextDamage& damage,
                       ScreenImage& image);

}  // namespace korvanta
