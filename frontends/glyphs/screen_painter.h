// Paints what the VGA sends to the monitor, as 32-bit pixels: the 80x25
// text mode as 640x400 (8x16 glyphs, blinking characters, the hardware
// cursor) and the 640x480 16-colour mode through the colour table. The
// window shows these images and its tests compare them; no SDL here.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "frontends/glyphs/code_page_font.h"
#include "frontends/screen/text_screen.h"
#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr int kTextScreenWidth = kTextColumns * kGlyphWidth;  // 640
inline constexpr int kTextScreenHeight = kTextRows * kGlyphHeight;   // 400

// Pixels row by row, each 0x00RRGGBB.
struct ScreenImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  void resize(int new_width, int new_height);
  uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const ScreenImage&) const = default;
};

inline constexpr uint32_t pixel_of(Rgb colour) {
  return uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

// The VGA blinks from its frame counter: characters with attribute bit 7
// show their foreground for 16 frames and hide it for 16, the cursor shows
// for 8 and hides for 8. At 60 frames a second that is 1.9 Hz and 3.75 Hz.
inline constexpr std::chrono::microseconds kBlinkFrame{16'667};
inline constexpr int kCharacterBlinkFrames = 32;
inline constexpr int kCursorBlinkFrames = 16;

struct BlinkPhase {
  bool characters_shown = true;  // blinking characters show their foreground
  bool cursor_shown = true;
  bool operator==(const BlinkPhase&) const = default;
};
BlinkPhase blink_phase_at(std::chrono::nanoseconds since_start);

// The lines of the 16-line glyph cell that the cursor covers, top to
// bottom; first > last covers none.
struct CursorLines {
  int first = 0;
  int last = -1;
  bool operator==(const CursorLines&) const = default;
};
// The BIOS keeps the cursor shape in the lines of the CGA's 8-line cell
// (0607h, the two lines below the characters) and the monochrome
// adapter's 14-line cell (0B0Ch); the VGA shows it on its 16-line glyphs,
// 0607h as lines 13 and 14. A colour-mode line above 7 is a line of the
// 16-line cell already. Bits 5-7 of the start line are not lines.
CursorLines cursor_lines(uint16_t shape, bool monochrome);

// What the text mode shows: the cells, the cursor and its shape.
struct TextFrame {
  TextScreen screen;
  CursorLines cursor;
  bool operator==(const TextFrame& other) const { return cursor == other.cursor && same_screen(screen, other.screen); }
};
TextFrame capture_text_frame(const Machine& machine);
// The same from a copy of the screen a frontend thread took.
TextFrame capture_text_frame(const ScreenSnapshot& snapshot);

// Paints `frame` into `image` (made 640x400): each cell's glyph in its
// foreground on its background, the foreground of a blinking cell hidden
// while `phase` says so, an underline on line 14 where the monochrome mode
// asks for one, and the cursor's lines in the foreground colour of the cell
// under it while the cursor phase shows it.
void paint_text(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, ScreenImage& image);

// Paints the one cell at `row`, `column` (0-based) of `frame` as paint_text
// does, into an `image` that is 640x400 already.
void paint_text_cell(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, int row, int column,
                     ScreenImage& image);

// Paints the 640x480 16-colour screen into `image` (made 640x480), each
// pixel as render_rgb gives it.
void paint_graphics(const VgaState& vga, ScreenImage& image);

}  // namespace korvanta
