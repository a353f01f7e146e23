/*
 * Sets up text cells and a cursor on a test machine, paints the captured frame with a two-glyph
 * font and compares single pixel lines of single cells. The blink phase is an argument of
 * paint_text, so the tests choose it and need not wait for a clock. Two tests need no painting:
 * they check how a time becomes a blink phase and how a BIOS cursor shape becomes glyph lines.
 */
#include "frontends/glyphs/screen_painter.h"

#include <gtest/gtest.h>

#include "platform/bios/video.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

constexpr uint32_t kYellow = 0xFFFF55, kBlue = 0x0000AA, kWhite = 0xFFFFFF, kRed = 0xAA0000, kLightGrey = 0xAAAAAA,
                   kBlack = 0;

// A font of two test glyphs: 01h with the left half of every other line
// set, 41h with only its top line; the rest blank.
CodePageFont test_font() {
  CodePageFont font;
  // Bit 7 is the leftmost pixel, so 0xF0 sets the left four; odd lines stay blank and show the
  // background alone.
  for (int line = 0; line < kGlyphHeight; line += 2) font.glyphs[0x01][line] = 0xF0;
  font.glyphs[0x41][0] = 0xFF;
  return font;
}

struct PainterFixture : ::testing::Test {
  // Replaces the machine; a test that needs another adapter calls it again before writing to the
  // screen.
  void make(Adapter adapter = Adapter::vga) {
    MachineSettings settings;
    settings.adapter = adapter;
    machine = make_test_machine(settings);
  }
  void SetUp() override { make(); }

  // The colours of cell (row, column) line `line`, left to right.
  std::vector<uint32_t> line_of(const ScreenImage& painted, int row, int column, int line) const {
    std::vector<uint32_t> pixels;
    for (int x = 0; x < kGlyphWidth; ++x) pixels.push_back(painted.at(column * 8 + x, row * 16 + line));
    return pixels;
  }

  std::unique_ptr<Machine> machine;
  CodePageFont font = test_font();
  ScreenImage image;
};

TEST_F(PainterFixture, BlinkingCharactersAndTheCursorFollowTheVgasFrameCounter) {
  struct Case {
    int frame;
    bool characters, cursor;
  };
  // Characters: 16 frames shown, 16 hidden (1.9 Hz); cursor: 8 and 8.
  constexpr Case kCases[] = {{0, true, true},   {7, true, true},    {8, true, false},   {15, true, false},
                             {16, false, true}, {24, false, false}, {31, false, false}, {32, true, true}};
  for (const Case& item : kCases) {
    // The 100 microseconds put the time inside the frame: the cast rounds down and could otherwise
    // land just before the frame's start. Frame 24 is in the second 16, so characters are hidden,
    // and in the fourth 8, so the cursor is too.
    const auto at =
        std::chrono::duration_cast<std::chrono::nanoseconds>(kBlinkFrame * item.frame) + std::chrono::microseconds(100);
    EXPECT_EQ(blink_phase_at(at), (BlinkPhase{item.characters, item.cursor})) << "frame " << item.frame;
  }
}

TEST_F(PainterFixture, CursorShapesBecomeLinesOfTheSixteenLineGlyph) {
  struct Case {
    uint16_t shape;
    bool mono;
    CursorLines lines;
  };
  constexpr Case kCases[] = {
      {0x0607, false, {13, 14}},                             // the BIOS's underline cursor
      {0x0007, false, {1, 14}},                              // a block
      {0x0707, false, {15, 15}}, {0x0D0E, false, {13, 14}},  // set in the VGA's own lines
      {0x0B0C, true, {12, 13}},                              // the monochrome underline cursor
      {0x2607, false, {13, 14}},                             // bit 5 (off) is no line; cursor_visible tells
  };
  for (const Case& item : kCases) {
    EXPECT_EQ(cursor_lines(item.shape, item.mono), item.lines) << std::hex << item.shape;
  }
}

TEST_F(PainterFixture, ABlinkingCellHidesItsForegroundInTheOffPhase) {
  // Bit 7 of the attribute is the blink: 9Eh and 1Eh share background 1 and foreground Eh.
  write_text_cell(*machine, 0, 0, {0x01, 0x9E});  // blinking yellow on blue
  write_text_cell(*machine, 0, 1, {0x01, 0x1E});  // the same, steady
  // Switches the cursor off, so that its lines can't mix with the glyph's pixels.
  set_cursor_shape(*machine, 0x2000);
  const TextFrame frame = capture_text_frame(*machine);
  const std::vector<uint32_t> glyph_line = {kYellow, kYellow, kYellow, kYellow, kBlue, kBlue, kBlue, kBlue};
  const std::vector<uint32_t> blank_line(8, kBlue);

  paint_text(frame, font, BlinkPhase{true, true}, image);
  // 80 columns of 8 pixels and 25 rows of 16; line_of relies on this size.
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  EXPECT_EQ(line_of(image, 0, 0, 0), glyph_line);
  EXPECT_EQ(line_of(image, 0, 0, 1), blank_line);
  paint_text(frame, font, BlinkPhase{false, true}, image);
  EXPECT_EQ(line_of(image, 0, 0, 0), blank_line);
  EXPECT_EQ(line_of(image, 0, 1, 0), glyph_line);
}

TEST_F(PainterFixture, TheCursorCoversItsLinesInTheCellsForegroundWhileShown) {
  // This glyph has only its top line set, so white further down can come from the cursor alone.
  write_text_cell(*machine, 2, 3, {0x41, 0x4F});  // white A on red
  set_cursor_position(*machine, {2, 3});
  set_cursor_shape(*machine, 0x0607);
  const std::vector<uint32_t> white(8, kWhite), red(8, kRed);

  paint_text(capture_text_frame(*machine), font, BlinkPhase{true, true}, image);
  EXPECT_EQ(line_of(image, 2, 3, 0), white);  // the glyph's own line
  EXPECT_EQ(line_of(image, 2, 3, 12), red);
  EXPECT_EQ(line_of(image, 2, 3, 13), white);
  EXPECT_EQ(line_of(image, 2, 3, 14), white);
  EXPECT_EQ(line_of(image, 2, 3, 15), red);
  // The cell to the right stays black: the cursor is one cell wide.
  EXPECT_EQ(line_of(image, 2, 4, 13), std::vector<uint32_t>(8, kBlack));

  paint_text(capture_text_frame(*machine), font, BlinkPhase{true, false}, image);
  EXPECT_EQ(line_of(image, 2, 3, 13), red);

  set_cursor_shape(*machine, 0x2607);  // switched off
  // The frame has to be captured again to hold the new shape. The phase says shown, but the
  // shape's off bit wins.
  paint_text(capture_text_frame(*machine), font, BlinkPhase{true, true}, image);
  EXPECT_EQ(line_of(image, 2, 3, 13), red);
}

TEST_F(PainterFixture, TheMonochromeModeUnderlinesWhereTheAttributeSaysSo) {
  make(Adapter::mda);
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeTextMono));
  write_text_cell(*machine, 0, 0, {0x41, 0x01});  // underlined
  write_text_cell(*machine, 0, 1, {0x41, 0x07});  // normal
  set_cursor_shape(*machine, 0x2000);
  paint_text(capture_text_frame(*machine), font, BlinkPhase{}, image);
  EXPECT_EQ(line_of(image, 0, 0, 14), std::vector<uint32_t>(8, kLightGrey));
  EXPECT_EQ(line_of(image, 0, 1, 14), std::vector<uint32_t>(8, kBlack));
  EXPECT_EQ(line_of(image, 0, 1, 0), std::vector<uint32_t>(8, kLightGrey));
}

}  // namespace
}  // namespace korvanta
