/*
 * Checks which parts of a text screen must be repainted after a change, and that repainting only
 * those gives the same picture as a whole paint. The fixture builds a machine with known text and
 * a known cursor; a test captures a frame, acts on the machine, captures again, and compares the
 * two frames under their blink phases. Written cells come back as whole rows, while cursor and
 * blink changes come back as single cells. A frame stands for one moment, so the earlier one has
 * to be captured before the change.
 */
#include "frontends/window/text_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "platform/bios/vga.h"
#include "platform/bios/video.h"
#include "platform/machine/screen_snapshot.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// The first field says whether blinking characters are shown, the second whether the cursor is;
// the two can turn independently.
constexpr BlinkPhase kAllShown{true, true};
constexpr BlinkPhase kCursorHidden{true, false};
constexpr BlinkPhase kCharactersHidden{false, true};

// A font whose glyphs differ from each other, so a wrong cell shows.
CodePageFont numbered_font() {
  CodePageFont font;
  for (int code = 0; code < 256; ++code) {
    for (int line = 0; line < kGlyphHeight; ++line) font.glyphs[code][line] = static_cast<uint8_t>(code + line * 37);
  }
  return font;
}

struct TextDamageFixture : ::testing::Test {
  // Runs before each test, and the table tests that change the machine call it again for each
  // case, so it builds a new machine instead of adjusting the old one.
  void SetUp() override {
    machine = make_test_machine();
    for (int column = 0; column < kTextColumns; ++column) {
      // Attribute 0x1E has bit 7 clear, so the prepared row does not blink and adds no cells to a
      // phase change.
      write_text_cell(*machine, 4, column, {static_cast<uint8_t>('A' + column % 26), 0x1E});
    }
    // The cursor sits on a row without prepared text. With cells of 8 x 16 pixels, row 3 and
    // column 10 put it at pixel (80, 48).
    set_cursor_position(*machine, {3, 10});
    set_cursor_shape(*machine, 0x0607);
  }
  TextFrame frame() const { return capture_text_frame(*machine); }

  std::unique_ptr<Machine> machine;
};

TEST_F(TextDamageFixture, EachChangeRepaintsOnlyWhatItTouches) {
  struct Case {
    const char* change;
    BlinkPhase before_phase, after_phase;
    std::function<void(Machine&)> act;
    std::vector<int> rows;         // whole rows, top to bottom
    std::vector<CellPlace> cells;  // single cells
    PixelArea bounds;
  };
  const Case kCases[] = {
      {"nothing", kAllShown, kAllShown, [](Machine&) {}, {}, {}, {}},
      {"the cursor blinks off", kAllShown, kCursorHidden, [](Machine&) {}, {}, {{3, 10}}, {80, 48, 8, 16}},
      {"the cursor blinks on", kCursorHidden, kAllShown, [](Machine&) {}, {}, {{3, 10}}, {80, 48, 8, 16}},
      {"the cursor moves while shown",
       kAllShown,
       kAllShown,
       [](Machine& m) {
         // The bounds are one rectangle around both cells: from x = 10 * 8 = 80 to 13 * 8 = 104,
         // so 24 wide, although column 11 between them is not damaged.
         set_cursor_position(m, {3, 12});
       },
       {},
       {{3, 10}, {3, 12}},
       {80, 48, 24, 16}},
      {"the cursor moves while hidden",
       kCursorHidden,
       kCursorHidden,
       [](Machine& m) {
         // Hidden before and after, the cursor is in neither picture, so its move needs no
         // repaint.
         set_cursor_position(m, {20, 0});
       },
       {},
       {},
       {}},
      {"the cursor's shape changes",
       kAllShown,
       kAllShown,
       [](Machine& m) { set_cursor_shape(m, 0x0007); },
       {},
       {{3, 10}},
       {80, 48, 8, 16}},
      {"the cursor is switched off",
       kAllShown,
       kAllShown,
       [](Machine& m) { set_cursor_shape(m, 0x2000); },
       {},
       {{3, 10}},
       {80, 48, 8, 16}},
      {"one character is written",
       kAllShown,
       kAllShown,
       [](Machine& m) {
         // A single written cell damages its whole row, hence y = 7 * 16 = 112 and the full width
         // of 640, although only column 79 changed.
         write_text_cell(m, 7, 79, {'x', 0x07});
       },
       {7},
       {},
       {0, 112, 640, 16}},
      {"a character is typed at the cursor, which moves on",
       kAllShown,
       kAllShown,
       [](Machine& m) {
         // The write already marks row 3 whole, so the cursor's old and new cells on that row are
         // not listed a second time.
         write_text_cell(m, 3, 10, {'x', 0x07});
         set_cursor_position(m, {3, 11});
       },
       {3},
       {},
       {0, 48, 640, 16}},
      {"a blinking cell's phase turns",
       kAllShown,
       kCharactersHidden,
       [](Machine& m) {
         // Bit 7 of 0x87 makes the cell blink. It is both new and turning its phase, and the row
         // entry alone covers the two.
         write_text_cell(m, 9, 2, {'b', 0x87});
       },
       {9},
       {},
       {0, 144, 640, 16}},
  };
  for (const Case& item : kCases) {
    SetUp();
    const TextFrame before = frame();
    item.act(*machine);
    // The second frame is captured here, after the change; `before` had to be stored earlier
    // because frame() reads the machine as it is now.
    const TextDamage damage = text_damage(before, item.before_phase, frame(), item.after_phase);
    std::vector<int> rows;
    for (int row = 0; row < kTextRows; ++row) {
      if (damage.rows[row]) rows.push_back(row);
    }
    EXPECT_EQ(rows, item.rows) << item.change;
    EXPECT_EQ(damage.cells, item.cells) << item.change;
    EXPECT_EQ(damage.bounds(), item.bounds) << item.change;
    EXPECT_EQ(damage.empty(), item.rows.empty() && item.cells.empty()) << item.change;
  }
}

TEST_F(TextDamageFixture, BlinkingCellsAloneRepaintWhenOnlyTheirPhaseTurns) {
  write_text_cell(*machine, 9, 2, {'b', 0x87});
  write_text_cell(*machine, 12, 70, {'c', 0x9E});
  const TextFrame shown = frame();
  // The same frame stands on both sides, so the phase is the only difference and no row is marked
  // as written.
  const TextDamage damage = text_damage(shown, kAllShown, shown, kCharactersHidden);
  EXPECT_EQ(damage.cells, (std::vector<CellPlace>{{9, 2}, {12, 70}}));
  // Columns 2 to 70 are 69 cells wide and rows 9 to 12 are 4 high, which gives 552 x 64 pixels
  // starting at (16, 144).
  EXPECT_EQ(damage.bounds(), (PixelArea{16, 144, 69 * 8, 4 * 16}));
}

// A blink edge at a screen nobody wrote names the cursor's cell when the
// cursor blinks on or off, the blinking cells when their phase turns, and
// nothing else; painting it gives the whole picture at the new phase.
TEST_F(TextDamageFixture, ABlinkEdgeAloneRepaintsTheCursorOrTheBlinkingCells) {
  write_text_cell(*machine, 9, 2, {'b', 0x87});
  struct Case {
    const char* edge;
    BlinkPhase before, after;
    uint16_t cursor_shape;
    std::vector<CellPlace> cells;
  };
  const Case kCases[] = {
      {"no edge", kAllShown, kAllShown, 0x0607, {}},
      {"the cursor blinks off", kAllShown, kCursorHidden, 0x0607, {{3, 10}}},
      {"the cursor blinks on", kCursorHidden, kAllShown, 0x0607, {{3, 10}}},
      {"the characters blink off", kAllShown, kCharactersHidden, 0x0607, {{9, 2}}},
      {"both at once", kCursorHidden, kCharactersHidden, 0x0607, {{3, 10}, {9, 2}}},
      {"a cursor switched off does not blink", kAllShown, kCursorHidden, 0x2000, {}},
      {"a cursor of no lines does not blink", kAllShown, kCursorHidden, 0x0700, {}},
  };
  const CodePageFont font = numbered_font();
  for (const Case& item : kCases) {
    set_cursor_shape(*machine, item.cursor_shape);
    const TextFrame shown = frame();
    const TextDamage damage = blink_damage(shown, item.before, item.after);
    EXPECT_EQ(damage.cells, item.cells) << item.edge;
    EXPECT_TRUE(std::none_of(damage.rows.begin(), damage.rows.end(), [](bool row) { return row; })) << item.edge;
    ScreenImage image;
    // The image starts as the whole picture at the old phase. A cell missing from the damage would
    // keep its old look and differ from the whole paint below.
    paint_text(shown, font, item.before, image);
    paint_text_damage(shown, font, item.after, damage, image);
    ScreenImage whole;
    paint_text(shown, font, item.after, whole);
    EXPECT_EQ(image, whole) << item.edge;
  }
}

// The window paints a blink edge from the frame it showed when the copy of
// the screen matches the one that frame came from; any change a frame
// shows makes the copy differ.
TEST_F(TextDamageFixture, TheFrameSourceNoticesEveryChangeAFrameShows) {
  struct Case {
    const char* change;
    std::function<void(Machine&)> act;
    bool same;
  };
  const Case kCases[] = {
      {"nothing", [](Machine&) {}, true},
      {"a character",
       [](Machine& m) {
         write_text_cell(m, 24, 79, {'x', 0x1E});
       },
       false},
      {"an attribute",
       [](Machine& m) {
         // Row 4 starts with 'A' in 0x1E, so this write leaves the character alone and changes
         // nothing but the blink bit.
         write_text_cell(m, 4, 0, {'A', 0x9E});
       },
       false},
      {"the cursor's row",
       [](Machine& m) {
         set_cursor_position(m, {4, 10});
       },
       false},
      {"the cursor's column",
       [](Machine& m) {
         set_cursor_position(m, {3, 11});
       },
       false},
      {"the cursor's shape", [](Machine& m) { set_cursor_shape(m, 0x000F); }, false},
      {"a colour table entry",
       [](Machine& m) {
         vga_port_write(m, kPortDacWriteIndex, 7);
         // After the index is written, the data port takes the three colour components one after
         // the other; all three are needed to complete the entry.
         for (int component : {1, 2, 3}) vga_port_write(m, kPortDacData, static_cast<uint8_t>(component));
       },
       false},
      {"an attribute palette entry", [](Machine& m) { m.state().vga.attribute_palette[3] ^= 0x3F; }, false},
      {"the mode alone", [](Machine& m) { m.set_bda8(kBdaVideoMode, kVideoModeTextGrey80); }, false},
  };
  for (const Case& item : kCases) {
    SetUp();
    ScreenReader reader;
    auto snapshot = std::make_unique<ScreenSnapshot>();
    TextFrameSource source;
    reader.take(*machine, *snapshot);
    // A source that has kept nothing must match no snapshot, or the first blink edge would be
    // painted from a frame that does not exist.
    EXPECT_FALSE(source.same_as(*snapshot)) << "nothing kept yet";
    source.keep(*snapshot);
    item.act(*machine);
    reader.take(*machine, *snapshot);
    EXPECT_EQ(source.same_as(*snapshot), item.same) << item.change;
  }
}

TEST_F(TextDamageFixture, AChangedColourRepaintsEveryRow) {
  const TextFrame before = frame();
  vga_port_write(*machine, kPortDacWriteIndex, 1);
  for (int component : {10, 40, 20}) vga_port_write(*machine, kPortDacData, static_cast<uint8_t>(component));
  const TextDamage damage = text_damage(before, kAllShown, frame(), kAllShown);
  // The text is the same in both frames, so rows are marked for the colour alone, including those
  // where nobody wrote.
  for (int row = 0; row < kTextRows; ++row) EXPECT_TRUE(damage.rows[row]) << row;
  EXPECT_EQ(damage.bounds(), (PixelArea{0, 0, 640, 400}));
}

// Frame after frame, painting only the damage leaves the picture that a
// whole paint of the last frame gives.
TEST_F(TextDamageFixture, PaintingTheDamageGivesTheWholePicture) {
  const CodePageFont font = numbered_font();
  const std::function<void(Machine&)> steps[] = {
      [](Machine& m) {
        write_text_cell(m, 0, 0, {0xDB, 0x4F});
      },
      [](Machine& m) {
        set_cursor_position(m, {24, 79});
      },
      [](Machine& m) {
        write_text_cell(m, 24, 79, {'z', 0x8C});
      },
      [](Machine& m) { set_cursor_shape(m, 0x000F); },
      [](Machine& m) {
        for (int column = 0; column < kTextColumns; ++column) write_text_cell(m, 4, column, {' ', 0x70});
      },
      [](Machine& m) {
        set_cursor_position(m, {4, 40});
      },
  };
  const BlinkPhase phases[] = {kAllShown, kCursorHidden, kCharactersHidden, {false, false}};
  TextFrame shown = frame();
  BlinkPhase shown_phase = kAllShown;
  ScreenImage image;
  paint_text(shown, font, shown_phase, image);
  int step = 0;
  // The machine, the image and the shown phase carry over from step to step. From the second step
  // on, the first pass joins the step's change with a turn from everything hidden to everything
  // shown; the passes after it are blink turns alone.
  for (const auto& act : steps) {
    act(*machine);
    for (const BlinkPhase phase : phases) {
      const TextFrame next = frame();
      paint_text_damage(next, font, phase, text_damage(shown, shown_phase, next, phase), image);
      ScreenImage whole;
      paint_text(next, font, phase, whole);
      // Stops at the first mismatch, since a wrong image would be carried into the passes that
      // follow.
      ASSERT_EQ(image, whole) << "after step " << step << ", phase " << phase.characters_shown << phase.cursor_shown;
      shown = next;
      shown_phase = phase;
    }
    ++step;
  }
}

}  // namespace
}  // namespace korvanta
