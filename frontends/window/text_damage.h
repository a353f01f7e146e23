// What of the 640x400 text picture must be painted again between two
// frames, so that the window repaints and uploads only that: a changed row
// its row, a cursor blink or move the cursor's cells, a character blink the
// blinking cells. No SDL here.
#pragma once

#include <array>
#include <vector>

#include "frontends/window/screen_painter.h"

namespace korvanta {

struct CellPlace {
  int row = 0;      // 0-based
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
  std::array<bool, kTextRows> rows{};   // whole rows to paint
  std::vector<CellPlace> cells;         // single cells to paint, in rows not listed above

  bool empty() const;
  // The smallest rectangle around everything to paint; empty when nothing.
  PixelArea bounds() const;
};

// What differs between `shown` painted at `shown_phase` and `next` at
// `next_phase`: every row whose cells differ (every row when the colours
// do), the cells the cursor leaves, enters or blinks in, and the blinking
// cells when the character phase turns.
TextDamage text_damage(const TextFrame& shown, BlinkPhase shown_phase, const TextFrame& next, BlinkPhase next_phase);

// Paints what `damage` names of `frame` into `image` (640x400 already).
void paint_text_damage(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, const TextDamage& damage,
                       ScreenImage& image);

}  // namespace korvanta
