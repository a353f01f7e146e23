/*
 * Turns a text screen or a VGA graphics state into 32-bit pixels. For text, a capture first
 * freezes the cells, colours and cursor lines into a TextFrame, and painting then needs only that
 * frame, a font and a blink phase, so one frame can be painted again in another phase. Graphics go
 * through render_rgb and are repacked pixel by pixel.
 */
#include "frontends/glyphs/screen_painter.h"

#include <algorithm>

#include "platform/bios/vga.h"
#include "platform/bios/video.h"

namespace korvanta {
namespace {

constexpr uint8_t kCursorLineMask = 0x1F;
constexpr int kCgaCellLines = 8;
constexpr int kMonoCellLines = 14;
constexpr int kUnderlineLine = 14;

}  // namespace

void ScreenImage::resize(int new_width, int new_height) {
  width = new_width;
  height = new_height;
  // Clears the whole image too; the cast makes the product a size_t one.
  pixels.assign(static_cast<std::size_t>(width) * height, 0);
}

// Characters and cursor are each shown in the first half of their own period, counted in whole
// frames from the start.
BlinkPhase blink_phase_at(std::chrono::nanoseconds since_start) {
  const auto frame = static_cast<uint64_t>(since_start / kBlinkFrame);
  return BlinkPhase{.characters_shown = frame % kCharacterBlinkFrames < kCharacterBlinkFrames / 2,
                    .cursor_shown = frame % kCursorBlinkFrames < kCursorBlinkFrames / 2};
}

// Scales the shape's start line (high byte) and end line (low byte) to the 16-line cell. Colour
// shape 0x0607 has an end below 8, so the lines double: 2 * 6 + 1 = 13 to 2 * 7 = 14. Monochrome
// 0x0B0C gives 11 * 16 / 14 = 12 to 12 * 16 / 14 = 13. Other shapes count in 16 lines already.
CursorLines cursor_lines(uint16_t shape, bool monochrome) {
  const int start = (shape >> 8) & kCursorLineMask;
  const int end = shape & kCursorLineMask;
  CursorLines lines;
  if (monochrome) {
    lines = {start * kGlyphHeight / kMonoCellLines, end * kGlyphHeight / kMonoCellLines};
  } else if (end < kCgaCellLines) {
    lines.first = 2 * start + 1;
    lines.last = std::max(2 * end, lines.first);
  } else {
    lines = {start, end};
  }
  // Only the end is capped; a start beyond the end matches no line, so no cursor is drawn.
  lines.last = std::min(lines.last, kGlyphHeight - 1);
  return lines;
}

TextFrame capture_text_frame(const ScreenSnapshot& snapshot) {
  TextFrame frame{capture_text_screen(snapshot), {}};
  // An invisible cursor keeps default lines, which the painter never reads because it tests
  // cursor_visible first.
  if (frame.screen.cursor_visible) {
    frame.cursor = cursor_lines(snapshot.cursor_shape, snapshot.mode == kVideoModeTextMono);
  }
  return frame;
}

TextFrame capture_text_frame(const Machine& machine) {
  TextFrame frame{capture_text_screen(machine), {}};
  if (frame.screen.cursor_visible) {
    frame.cursor = cursor_lines(cursor_shape(machine), current_video_mode(machine) == kVideoModeTextMono);
  }
  return frame;
}

// The image must already have the text screen's size, since the pixel index uses kTextScreenWidth
// as its stride; paint_text sees to that.
void paint_text_cell(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, int row, int column,
                     ScreenImage& image) {
  const TextScreen& screen = frame.screen;
  const ShownCell& cell = screen.cell(row, column);
  const uint32_t background = pixel_of(screen.colours[cell.background]);
  const bool hidden = cell.blink && !phase.characters_shown;
  const uint32_t foreground = hidden ? background : pixel_of(screen.colours[cell.foreground]);
  const bool cursor_here =
      screen.cursor_visible && phase.cursor_shown && screen.cursor_row == row && screen.cursor_column == column;
  for (int line = 0; line < kGlyphHeight; ++line) {
    uint8_t bits = font.glyphs[cell.character][line];
    if (cell.underline && line == kUnderlineLine) bits = 0xFF;
    // After the underline, so a character in its hidden phase loses its underline as well.
    if (hidden) bits = 0;
    uint32_t* out =
        &image.pixels[static_cast<std::size_t>(row * kGlyphHeight + line) * kTextScreenWidth + column * kGlyphWidth];
    if (cursor_here && line >= frame.cursor.first && line <= frame.cursor.last) {
      // The cursor takes the colour the character's foreground has,
      // blinking character or not.
      std::fill(out, out + kGlyphWidth, pixel_of(screen.colours[cell.foreground]));
      continue;
    }
    for (int x = 0; x < kGlyphWidth; ++x) out[x] = ((bits << x) & 0x80) != 0 ? foreground : background;
  }
}

void paint_text(const TextFrame& frame, const CodePageFont& font, BlinkPhase phase, ScreenImage& image) {
  // Resized only when the size differs; no clearing is needed otherwise, as every cell is painted
  // over.
  if (image.width != kTextScreenWidth || image.height != kTextScreenHeight) {
    image.resize(kTextScreenWidth, kTextScreenHeight);
  }
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) paint_text_cell(frame, font, phase, row, column, image);
  }
}

void paint_graphics(const VgaState& vga, ScreenImage& image) {
  if (image.width != kGraphicsWidth || image.height != kGraphicsHeight) {
    image.resize(kGraphicsWidth, kGraphicsHeight);
  }
  std::vector<uint8_t> rgb(kRenderRgbBytes);
  render_rgb(vga, rgb);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Three bytes a pixel: pixel 2 takes bytes 6, 7 and 8.
    image.pixels[i] = pixel_of(Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
  }
}

}  // namespace korvanta
