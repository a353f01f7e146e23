/*
 * Checks where console text lands, when the screen scrolls, and how colours, display modes and the
 * start and end of a console act on the machine's video state. The fixture drives one console and
 * reads the result back from text memory and the hardware cursor, so the console's own position is
 * checked against the machine. Tests that need another adapter, environment or start state prepare
 * the machine first and build the console after it, because construction reads that state. Many
 * cases turn on the pending wrap: after column 80 of row 24 or 25 the scroll waits for further
 * output, and a cursor move cancels it.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <map>

#include "console/error.h"
#include "platform/bios/vga_palette.h"
#include "platform/bios/video.h"
#include "tests/support/expect_error.h"
#include "tests/support/screen_reader.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

// The lambda holds its own copy of the map, so the lookup stays valid after the argument is gone.
// A name that is not in the map gives nullopt, which is how an unset variable looks to the
// console.
EnvironmentLookup lookup_in(Environment environment) {
  return [environment](std::string_view name) -> std::optional<std::string> {
    // The map's std::less<> comparator allows a search by string_view without building a
    // std::string first.
    auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

MachineSettings with_adapter(Adapter adapter) {
  MachineSettings settings;
  settings.adapter = adapter;
  return settings;
}

class TextConsoleTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F build the fixture without settings. The empty environment
  // means that no override takes part, so the console goes by what it detects.
  explicit TextConsoleTest(MachineSettings settings = {})
      : machine_(make_test_machine(settings)), console_(*machine_, lookup_in({})) {}

  // Row 1-25 as 80 characters, read back from the text memory.
  std::string row_text(int row) const { return screen_text(*machine_, row); }
  // The cast keeps codes above 127 positive where char is signed, so they compare equal to values
  // such as 0xC4.
  uint8_t character_at(int row, int column) const {
    return static_cast<uint8_t>(screen_text(*machine_, row, column, 1)[0]);
  }
  uint8_t attribute_at(int row, int column) const { return screen_attribute(*machine_, row, column); }
  // Fills rows 1-25 with 'A' to 'Y', one letter a row, behind the console's back.
  void fill_rows_with_letters() {
    // Writes to text memory directly, so the console's cursor, attribute and pending wrap stay as
    // they were. One letter a row makes a scroll visible: after it, row 1 holds B.
    for (int row = 1; row <= 25; ++row) put_screen_text(*machine_, row, 1, letter_row(row), 0x07);
  }
  static std::string letter_row(int row) { return std::string(80, static_cast<char>('A' + row - 1)); }
  // Checks the console's position and the hardware cursor together. The console counts from 1 and
  // the hardware from 0, so console row 24, column 1 must be 23, 0 in the hardware.
  void expect_cursor(int row, int column, const std::string& what) const {
    EXPECT_EQ(console_.row(), row) << what;
    EXPECT_EQ(console_.column(), column) << what;
    CursorPosition hardware = cursor_position(*machine_);
    EXPECT_EQ(hardware.row, row - 1) << what << " (hardware cursor)";
    EXPECT_EQ(hardware.column, column - 1) << what << " (hardware cursor)";
  }

  // The order matters: console_ is built from *machine_, so the machine has to be initialised
  // first and destroyed last.
  std::unique_ptr<Machine> machine_;
  TextConsole console_;
};

// The starter's error box: five full lines written one after the other.
TEST_F(TextConsoleTest, FullLinesFromRow11FillRows11To15) {
  const std::string horizontal(78, '\xC4');  // ─
  const std::string inner(78, ' ');
  const std::string box[] = {
      "\xDA" + horizontal + "\xBF",  // ┌ ┐
      "\xB3" + inner + "\xB3",       // │ │
      "\xC3" + horizontal + "\xB4",  // ├ ┤
      "\xB3" + inner + "\xB3",       // │ │
      "\xC0" + horizontal + "\xD9",  // └ ┘
  };
  console_.move_cursor(11, 1);
  console_.write_text(box[0]);
  // Above row 24 a full line moves the cursor on at once, so the next line starts in column 1 of
  // the following row and needs no newline.
  expect_cursor(12, 1, "after the first line");
  for (int i = 1; i < 5; ++i) console_.write_text(box[i]);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(row_text(11 + i), box[i]) << "row " << 11 + i;
  EXPECT_EQ(row_text(10), std::string(80, ' '));
  EXPECT_EQ(row_text(16), std::string(80, ' '));
  expect_cursor(16, 1, "after the box");
}

TEST_F(TextConsoleTest, FullLinesOnRows24And25DoNotScroll) {
  fill_rows_with_letters();
  const std::string line24(80, '\xCD');  // ═
  const std::string line25(80, '\xB0');  // ░
  console_.move_cursor(24, 1);
  console_.write_text(line24);
  EXPECT_TRUE(console_.wrap_pending());
  // This move cancels the wrap left by row 24. Without it the first character for row 25 would
  // scroll the screen and land on row 24.
  console_.move_cursor(25, 1);
  EXPECT_FALSE(console_.wrap_pending());
  console_.write_text(line25);
  EXPECT_TRUE(console_.wrap_pending());
  // While the wrap is pending the cursor is already reported at row 24, column 1, even though the
  // text just written fills row 25.
  expect_cursor(24, 1, "wrap pending");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(row_text(row), letter_row(row)) << "row " << row;
  EXPECT_EQ(row_text(24), line24);
  EXPECT_EQ(row_text(25), line25);
}

TEST_F(TextConsoleTest, OneMoreCharacterAfterAFullRow25ScrollsRows1To24) {
  fill_rows_with_letters();
  const std::string line25(80, '#');
  console_.set_colour(15, 4);
  console_.move_cursor(25, 1);
  console_.write_text(line25);
  // The z carries out the pending wrap: rows 2 to 24 move up by one, row 24 is blanked, and the z
  // goes to its first column. Row 25 lies outside the scrolled area and keeps its text.
  console_.write_text("z");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(row_text(row), letter_row(row + 1)) << "row " << row;
  EXPECT_EQ(row_text(24), "z" + std::string(79, ' '));
  EXPECT_EQ(attribute_at(24, 80), 0x4F);  // the new row takes the current attribute
  EXPECT_EQ(row_text(25), line25);
  expect_cursor(24, 2, "after the character");
}

TEST_F(TextConsoleTest, AnItemThatGoesOnPastRow24ScrollsAtOnce) {
  fill_rows_with_letters();
  console_.move_cursor(24, 1);
  // An item of 84 characters: the 81st arrives in the same call, so the wrap is carried out during
  // the write, and the four left over stand on the new row 24.
  console_.write_text(std::string(80, '1') + "2345");
  EXPECT_EQ(row_text(22), letter_row(23));
  EXPECT_EQ(row_text(23), std::string(80, '1'));
  EXPECT_EQ(row_text(24), "2345" + std::string(76, ' '));
  EXPECT_EQ(row_text(25), letter_row(25));
  EXPECT_FALSE(console_.wrap_pending());
  expect_cursor(24, 5, "after the item");
}

// The wrap on row 24 scrolls at once when the same item goes on, even with
// a line end; as a separate newline after the item it scrolls only once.
TEST_F(TextConsoleTest, ALineEndInsideTheItemScrollsAfterTheWrap) {
  fill_rows_with_letters();
  console_.move_cursor(24, 1);
  // Two scrolls: the line end first triggers the wrap, which lifts the x row to 23, and then acts
  // as a newline, which lifts it to 22.
  console_.write_text(std::string(80, 'x') + "\n");
  EXPECT_EQ(row_text(22), std::string(80, 'x'));
  EXPECT_EQ(row_text(23), std::string(80, ' '));
  expect_cursor(24, 1, "line end inside the item");

  fill_rows_with_letters();
  console_.move_cursor(24, 1);
  console_.write_text(std::string(80, 'x'));
  // Here the newline uses up the pending wrap instead of adding to it, so one scroll leaves the x
  // row on 23.
  console_.write_newline();
  EXPECT_EQ(row_text(23), std::string(80, 'x'));
  EXPECT_EQ(row_text(22), letter_row(23));
  expect_cursor(24, 1, "newline after the item");
}

// An item of the given length written at row, column; first_* is where its first character must
// land and end_* where the cursor must stop. An item moves to the next row if it is at most 80
// long and column + length - 1 exceeds 80: at column 62 a length of 20 would reach 81, at column
// 61 just 80.
struct FitCase {
  int row, column, length, first_row, first_column, end_row, end_column;
};
constexpr FitCase kFits[] = {
    {5, 70, 20, 6, 1, 6, 21},    // would pass column 80: begins on the next row
    {5, 70, 100, 5, 70, 7, 10},  // longer than a row: written where it stands
    {5, 61, 20, 5, 61, 6, 1},    // ends exactly in column 80
    {5, 62, 20, 6, 1, 6, 21},   {5, 2, 80, 6, 1, 7, 1},
    {5, 2, 81, 5, 2, 6, 3},     {25, 75, 10, 24, 1, 24, 11},  // the item-fit newline from row 25 scrolls
};

TEST_F(TextConsoleTest, AnItemThatFitsOnARowNeverStartsNearTheEndOfTheLast) {
  for (const FitCase& c : kFits) {
    std::string what =
        "length " + std::to_string(c.length) + " at " + std::to_string(c.row) + "," + std::to_string(c.column);
    // Clears the marker of the case before, so that an old '<' cannot satisfy the check.
    console_.clear_screen();
    console_.move_cursor(c.row, c.column);
    // The '<' marks the start of the item, which shows whether it was moved as a whole or split.
    console_.write_text("<" + std::string(static_cast<size_t>(c.length - 1), '-'));
    EXPECT_EQ(character_at(c.first_row, c.first_column), '<') << what;
    expect_cursor(c.end_row, c.end_column, what);
  }
}

TEST_F(TextConsoleTest, WriteNumberIsOneItemWithATrailingBlank) {
  console_.move_cursor(3, 10);
  console_.write_number(850000);
  // The number has a blank on each side, eight characters in all, so from column 10 the cursor
  // ends at 18. The ninth character compared is untouched screen.
  EXPECT_EQ(row_text(3).substr(9, 9), " 850000  ");
  expect_cursor(3, 18, "after the number");
  console_.move_cursor(3, 75);
  console_.write_number(850000);  // eight characters do not fit in 75-80
  EXPECT_EQ(row_text(4).substr(0, 8), " 850000 ");
}

TEST_F(TextConsoleTest, WriteRawHasNoItemFitNewline) {
  console_.move_cursor(10, 74);
  // Error takes columns 74 to 78, which leaves two for the next text. Raw output splits it there:
  // blank and 5 stay on row 10, 3 and blank go to row 11. As an item, its four characters would
  // have moved down together.
  console_.write_raw("Error");
  console_.write_raw(" 53 ");
  EXPECT_EQ(row_text(10).substr(73), "Error 5");
  EXPECT_EQ(row_text(11).substr(0, 3), "3  ");
  expect_cursor(11, 3, "after the raw text");
}

// A newline from row, column; from_pending first fills row 24 so that the newline meets a pending
// wrap, and scrolls tells whether rows 1 to 24 must move.
struct NewlineCase {
  int row, column;
  bool from_pending;
  bool scrolls;
};
constexpr NewlineCase kNewlines[] = {
    {10, 40, false, false}, {23, 80, false, false}, {24, 1, false, true}, {25, 80, false, true}, {24, 1, true, true},
};

TEST_F(TextConsoleTest, NewlineScrollsOnlyFromTheBottomRows) {
  for (const NewlineCase& c : kNewlines) {
    std::string what = "newline from " + std::to_string(c.row) + "," + std::to_string(c.column) +
                       (c.from_pending ? " with a wrap pending" : "");
    fill_rows_with_letters();
    console_.move_cursor(c.row, c.column);
    if (c.from_pending) {
      console_.write_text(std::string(80, 'x'));
      ASSERT_TRUE(console_.wrap_pending()) << what;
    }
    console_.write_newline();
    // After a scroll the cursor is on row 24, even when it came from row 25; otherwise it is one
    // row further down.
    int expected_row = c.scrolls ? 24 : c.row + 1;
    expect_cursor(expected_row, 1, what);
    EXPECT_FALSE(console_.wrap_pending()) << what;
    // A scroll moves row 2 to row 1 exactly once; row 25 never moves.
    EXPECT_EQ(row_text(1), letter_row(c.scrolls ? 2 : 1)) << what;
    EXPECT_EQ(row_text(24), c.scrolls ? std::string(80, ' ') : letter_row(24)) << what;
    EXPECT_EQ(row_text(25), letter_row(25)) << what;
  }
}

TEST_F(TextConsoleTest, MoveCursorKeepsToTheScreen) {
  console_.move_cursor(25, 80);
  expect_cursor(25, 80, "25,80");
  // nullopt leaves that coordinate as it is, so row 25 stays here and column 3 stays in the next
  // move.
  console_.move_cursor(std::nullopt, 3);
  expect_cursor(25, 3, "column only");
  console_.move_cursor(7, std::nullopt);
  expect_cursor(7, 3, "row only");
  struct Bad {
    std::optional<int> row, column;
  };
  // Some pairs have one good half. In {1, 81} the row is valid, so a move that stored the row
  // before checking the column would leave the cursor on row 1 instead of 7.
  const Bad bad[] = {{26, 1}, {0, 1}, {1, 0}, {1, 81}, {26, std::nullopt}, {std::nullopt, 81}};
  for (const Bad& b : bad) {
    std::string what = "move to " + std::to_string(b.row.value_or(-1)) + "," + std::to_string(b.column.value_or(-1));
    expect_error(
        error::kInvalidArgument, [&] { console_.move_cursor(b.row, b.column); }, what);
    expect_cursor(7, 3, what);
  }
}

TEST_F(TextConsoleTest, MovingTheCursorDropsAPendingWrap) {
  fill_rows_with_letters();
  console_.move_cursor(24, 1);
  console_.write_text(std::string(80, 'x'));
  // Even a move that names neither coordinate drops the wrap. The position stays at row 24, column
  // 1, so the y overwrites the first x and row 1 keeps its letter, which shows that nothing
  // scrolled.
  console_.move_cursor(std::nullopt, std::nullopt);
  EXPECT_FALSE(console_.wrap_pending());
  console_.write_text("y");
  EXPECT_EQ(row_text(1), letter_row(1));
  EXPECT_EQ(character_at(24, 1), 'y');
}

TEST_F(TextConsoleTest, ClearScreenUsesTheBackgroundInForce) {
  console_.move_cursor(9, 9);
  console_.set_colour(14, 1);
  console_.clear_screen();
  expect_cursor(1, 1, "after clearing");
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(row_text(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(attribute_at(row, 1), 0x1E) << "row " << row;
    EXPECT_EQ(attribute_at(row, 80), 0x1E) << "row " << row;
  }
  // Only the low three bits of the background count: 9 & 7 = 1, so the attribute is 0x1E as
  // before.
  console_.set_colour(14, 9);
  EXPECT_EQ(console_.attribute(), 0x1E);
}

// The attribute expected when each colour is set from 0x07. The foreground's low four bits go to
// bits 0-3, its 16 to the blink bit 7, and the background's low three bits to bits 4-6: 30 on 1 is
// 16 + 14, so 0x80 + 0x10 + 0x0E = 0x9E. A colour left out keeps its part: background 4 alone
// gives 0x47.
struct ColourCase {
  std::optional<int> foreground, background;
  uint8_t attribute;
};
const ColourCase kColours[] = {
    {14, 1, 0x1E},           {14, 9, 0x1E},
    {30, 1, 0x9E},           {16, 0, 0x80},
    {31, 15, 0xFF},          {15, std::nullopt, 0x0F},
    {std::nullopt, 4, 0x47}, {std::nullopt, std::nullopt, 0x07},
};

TEST_F(TextConsoleTest, SetColourSetsForegroundBlinkAndBackground) {
  for (const ColourCase& c : kColours) {
    std::string what =
        "colour " + std::to_string(c.foreground.value_or(-1)) + " on " + std::to_string(c.background.value_or(-1));
    // Each case starts from the same attribute, since a colour left out takes its part from the
    // one in force.
    console_.set_attribute(0x07);
    console_.set_colour(c.foreground, c.background);
    EXPECT_EQ(console_.attribute(), c.attribute) << what;
  }
  console_.set_colour(30, 2);
  console_.set_colour(14, std::nullopt);  // a foreground below 16 clears the blink
  EXPECT_EQ(console_.attribute(), 0x2E);
}

TEST_F(TextConsoleTest, ColourOutOfRangeIsError5AndChangesNothing) {
  console_.set_colour(14, 1);
  struct Bad {
    std::optional<int> foreground, background;
  };
  // The values lie just outside the limits, 0-31 for the foreground and 0-15 for the background. A
  // background that fails must also keep the foreground from being stored.
  const Bad bad[] = {{32, 1}, {-1, 1}, {14, 16}, {14, -1}, {std::nullopt, 16}};
  for (const Bad& b : bad) {
    std::string what =
        "colour " + std::to_string(b.foreground.value_or(-1)) + " on " + std::to_string(b.background.value_or(-1));
    expect_error(
        error::kInvalidArgument, [&] { console_.set_colour(b.foreground, b.background); }, what);
    EXPECT_EQ(console_.attribute(), 0x1E) << what;
  }
}

TEST_F(TextConsoleTest, TextTakesTheCurrentAttribute) {
  console_.set_colour(14, 1);
  console_.move_cursor(2, 5);
  console_.write_text("ab");
  EXPECT_EQ(character_at(2, 5), 'a');
  EXPECT_EQ(attribute_at(2, 6), 0x1E);
  // Column 7 was not written; setting a colour affects later output and does not repaint the
  // screen.
  EXPECT_EQ(attribute_at(2, 7), 0x07);
  console_.write_text("");
  expect_cursor(2, 7, "after an empty text");
}

// Text written at row, column and where the cursor must be afterwards. Tab stops are columns 1, 9,
// 17 and so on: from column 12 the a moves to 13, the tab to 17, and the b ends at 18. Carriage
// return and line feed each count as a full line end, so the pair moves down two rows.
struct ControlCase {
  std::string_view name;
  int row, column;
  std::string_view text;
  int end_row, end_column;
};
constexpr ControlCase kControls[] = {
    {"tab from column 1", 1, 1, "\t", 1, 9},
    {"tab from column 9", 1, 9, "\t", 1, 17},
    {"tab within a text", 1, 12, "a\tb", 1, 18},
    {"tab from column 80", 3, 80, "\t", 4, 1},
    {"tab to the end of row 24, more follows", 24, 73, "\tq", 24, 2},
    {"carriage return", 5, 40, "\r", 6, 1},
    {"line feed", 5, 40, "\n", 6, 1},
    {"carriage return and line feed", 5, 40, "\r\n", 7, 1},
    {"home", 5, 40, "\x0B", 1, 1},
    {"right", 5, 40, "\x1C", 5, 41},
    {"right at column 80", 5, 80, "\x1C", 6, 1},
    {"right at the end of row 24", 24, 80, "\x1C", 24, 80},
    {"left", 5, 40, "\x1D", 5, 39},
    {"left at column 1", 5, 1, "\x1D", 4, 80},
    {"left at row 1, column 1", 1, 1, "\x1D", 1, 1},
    {"up", 5, 40, "\x1E", 4, 40},
    {"up at row 1", 1, 40, "\x1E", 1, 40},
    {"up from row 25", 25, 40, "\x1E", 24, 40},
    {"down", 5, 40, "\x1F", 6, 40},
    {"down at row 24", 24, 40, "\x1F", 24, 40},
    {"bell", 5, 40, "\x07", 5, 40},
};

TEST_F(TextConsoleTest, ControlCharactersMoveTheCursorAndWriteNoGlyph) {
  int bells = 0;
  // Counted over all cases: a single text holds the bell code, so the total must be one.
  console_.on_bell = [&bells] { ++bells; };
  for (const ControlCase& c : kControls) {
    fill_rows_with_letters();
    console_.set_colour(14, 1);
    console_.move_cursor(c.row, c.column);
    console_.write_text(c.text);
    expect_cursor(c.end_row, c.end_column, std::string(c.name));
    EXPECT_FALSE(console_.wrap_pending()) << c.name;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        uint8_t character = character_at(row, column);
        // A cell may hold its row's own letter, the next row's letter after one scroll, a blank,
        // or a letter from the case texts. Anything else means that a control code was drawn as a
        // glyph.
        ASSERT_TRUE(character == ' ' || character == 'a' || character == 'b' || character == 'q' ||
                    character == 'A' + row - 1 || character == 'A' + row)
            << c.name << ": glyph " << int(character) << " at " << row << "," << column;
      }
    }
  }
  EXPECT_EQ(bells, 1);
}

TEST_F(TextConsoleTest, TabWritesBlanksInTheCurrentAttribute) {
  fill_rows_with_letters();
  console_.set_colour(14, 1);
  console_.move_cursor(2, 3);
  console_.write_text("\tx");
  // From column 3 the tab blanks columns 3 to 8 and stops at 9, where the x goes; the B in column
  // 10 is not touched.
  EXPECT_EQ(row_text(2).substr(0, 10), "BB      xB");
  EXPECT_EQ(attribute_at(2, 3), 0x1E);
  EXPECT_EQ(attribute_at(2, 8), 0x1E);
}

TEST_F(TextConsoleTest, TabToTheEndOfRow24LeavesTheWrapPending) {
  fill_rows_with_letters();
  console_.move_cursor(24, 73);
  console_.write_text("\t");
  // The tab fills columns 73 to 80 with blanks, so it reaches the end of the row like printed text
  // and leaves the scroll to the next output.
  EXPECT_TRUE(console_.wrap_pending());
  EXPECT_EQ(row_text(24), std::string(72, 'X') + std::string(8, ' '));
  EXPECT_EQ(row_text(1), letter_row(1));
}

TEST_F(TextConsoleTest, FormFeedClearsTheScreen) {
  fill_rows_with_letters();
  console_.set_colour(14, 1);
  console_.move_cursor(12, 12);
  // The literal is split because a hex escape takes as many hex digits as follow: "\x0Cc" would be
  // one code, not a form feed and a c.
  console_.write_text(
      "ab\x0C"
      "c");
  EXPECT_EQ(row_text(1), "c" + std::string(79, ' '));
  EXPECT_EQ(row_text(12), std::string(80, ' '));
  EXPECT_EQ(attribute_at(25, 80), 0x1E);
  expect_cursor(1, 2, "after the form feed");
}

TEST_F(TextConsoleTest, OtherCodesAreShownAsGlyphs) {
  // The length is given because the first byte is 0, which would otherwise end the string before
  // it began.
  const std::string glyphs("\x00\x01\x06\x08\x0E\x1B\x7F\xFF", 8);
  console_.move_cursor(3, 1);
  console_.write_text(glyphs);
  EXPECT_EQ(row_text(3).substr(0, 8), glyphs);
  expect_cursor(3, 9, "after the glyphs");
}

TEST_F(TextConsoleTest, SelectingTextModeFromMode3IsARealSwitch) {
  ASSERT_EQ(current_video_mode(*machine_), kVideoModeTextColour80);
  console_.set_colour(14, 1);
  console_.move_cursor(5, 5);
  console_.write_text("Hallo");
  // The console starts in the colour text mode, so asking for text mode changes to the grey one,
  // which clears the screen and resets the attribute and cursor. The second request finds it in
  // force and must leave all three alone.
  console_.set_display_mode(DisplayMode::text_mode);
  EXPECT_EQ(current_video_mode(*machine_), kVideoModeTextGrey80);
  EXPECT_EQ(character_at(5, 5), ' ');
  EXPECT_EQ(attribute_at(5, 5), 0x07);
  EXPECT_EQ(console_.attribute(), 0x07);
  expect_cursor(1, 1, "after the switch");

  console_.set_colour(14, 1);
  console_.move_cursor(5, 5);
  console_.write_text("Hallo");
  console_.set_display_mode(DisplayMode::text_mode);  // already in force
  EXPECT_EQ(row_text(5).substr(4, 5), "Hallo");
  EXPECT_EQ(console_.attribute(), 0x1E);
  expect_cursor(5, 10, "text mode again");
}

TEST_F(TextConsoleTest, GraphicsModeAndBack) {
  console_.set_colour(14, 1);
  // A mark in video memory: it must be 0 after the switch, which shows that setting the mode
  // cleared the planes.
  machine_->state().vga.planes[0][100] = 0x5A;
  console_.set_display_mode(DisplayMode::vga_graphics);
  EXPECT_EQ(current_video_mode(*machine_), kVideoModeVga640x480);
  EXPECT_EQ(console_.display_mode(), DisplayMode::vga_graphics);
  EXPECT_EQ(machine_->state().vga.planes[0][100], 0);
  EXPECT_EQ(console_.attribute(), 0x07);
  console_.set_display_mode(DisplayMode::text_mode);
  // The way back leads to the grey text mode, not to the colour mode the machine started in; that
  // one returns with restore_at_end.
  EXPECT_EQ(current_video_mode(*machine_), kVideoModeTextGrey80);
  EXPECT_EQ(console_.display_mode(), DisplayMode::text_mode);
}

// Text output in the graphics mode keeps the cursor rules but draws nothing.
TEST_F(TextConsoleTest, TextInTheGraphicsModeTouchesNoMemory) {
  console_.set_display_mode(DisplayMode::vga_graphics);
  // Filled after the switch, directly in text memory, so that any character or scroll the console
  // wrote there would show.
  fill_rows_with_letters();
  machine_->state().vga.planes[2][5] = 0x33;
  console_.move_cursor(24, 1);
  console_.write_text(std::string(200, 'g'));
  console_.write_newline();
  console_.write_number(7);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(row_text(row), letter_row(row)) << "row " << row;
  EXPECT_EQ(machine_->state().vga.planes[2][5], 0x33);
  // From row 24, column 1, the 200 characters wrap twice and stop at column 41, the newline
  // returns to column 1, and the number, a digit between two blanks, takes three columns.
  expect_cursor(24, 4, "after the output");

  console_.set_colour(std::nullopt, 5);  // background 0101b: planes 0 and 2
  console_.clear_screen();
  const auto& planes = machine_->state().vga.planes;
  EXPECT_EQ(planes[0][0], 0xFF);
  EXPECT_EQ(planes[1][0], 0x00);
  // One bit per pixel and plane makes 640 * 480 / 8 = 38400 bytes, so 38399 is the last visible
  // byte. The one after it must stay 0.
  EXPECT_EQ(planes[2][38399], 0xFF);
  EXPECT_EQ(planes[3][38399], 0x00);
  EXPECT_EQ(planes[0][38400], 0x00);
  EXPECT_EQ(row_text(1), letter_row(1));
}

TEST(TextConsoleAdapters, GraphicsModeOnAnEgaIsError5) {
  auto machine = make_test_machine(with_adapter(Adapter::ega));
  TextConsole console(*machine, lookup_in({}));
  console.set_colour(14, 1);
  console.move_cursor(3, 3);
  console.write_text("EGA");
  expect_error(
      error::kInvalidArgument, [&] { console.set_display_mode(DisplayMode::vga_graphics); }, "vga_graphics on an EGA");
  EXPECT_EQ(current_video_mode(*machine), kVideoModeTextColour80);
  // Cells are addressed from 0, so 2, 2 is the console's row 3, column 3. The refused switch must
  // leave the mode, the text, the attribute and the cursor alone.
  EXPECT_EQ(read_text_cell(*machine, 2, 2).character, 'E');
  EXPECT_EQ(console.attribute(), 0x1E);
  EXPECT_EQ(console.column(), 6);
  // A refused switch does not block a later valid one, which changes to the grey text mode as
  // usual.
  console.set_display_mode(DisplayMode::text_mode);
  EXPECT_EQ(current_video_mode(*machine), kVideoModeTextGrey80);
}

TEST(TextConsoleAdapters, OnAMonochromeAdapterTextModeIsMode7) {
  auto machine = make_test_machine(with_adapter(Adapter::hercules));
  TextConsole console(*machine, lookup_in({}));
  console.move_cursor(2, 2);
  console.write_text("Mono");
  console.set_display_mode(DisplayMode::text_mode);  // mode 7 is in force already
  EXPECT_EQ(current_video_mode(*machine), kVideoModeTextMono);
  // A cell takes two bytes, character first, so the console's row 2, column 2 is at 2 * (80 + 1) =
  // 162. The M still there shows that the request did not clear the screen.
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextMono, 2 * (80 + 1))), 'M');
  expect_error(
      error::kInvalidArgument, [&] { console.set_display_mode(DisplayMode::vga_graphics); },
      "vga_graphics on a Hercules card");
}

TEST(TextConsoleStart, AdoptsTheMachineAsItIs) {
  auto machine = make_test_machine();
  write_text_cell(*machine, 0, 0, {'Q', 0x4F});
  set_cursor_position(*machine, {9, 19});
  machine->state().vga.attribute_palette[6] = 6;
  machine->state().vga.border = 3;
  // Construction takes over the cursor and leaves the text on the screen, but resets the palette
  // and the border. The attribute begins at 0x07, not at the 0x4F found in the first cell.
  TextConsole console(*machine, lookup_in({}));
  EXPECT_EQ(console.row(), 10);
  EXPECT_EQ(console.column(), 20);
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(console.start_mode(), kVideoModeTextColour80);
  EXPECT_EQ(read_text_cell(*machine, 0, 0).character, 'Q');
  EXPECT_EQ(machine->state().vga.attribute_palette[6], 20);
  EXPECT_EQ(machine->state().vga.border, 0);
  console.write_text("x");
  EXPECT_EQ(read_text_cell(*machine, 9, 19).character, 'x');
}

TEST(TextConsoleEnd, AfterASwitchTheStartModeComesBackCleared) {
  auto machine = make_test_machine();
  // Set before the console is built, so that this is the shape it finds at the start and has to
  // bring back at the end.
  set_cursor_shape(*machine, 0x0E0F);
  TextConsole console(*machine, lookup_in({}));
  console.set_display_mode(DisplayMode::text_mode);
  console.set_colour(14, 1);
  console.clear_screen();
  console.move_cursor(20, 30);
  console.write_text("Ende");
  machine->state().vga.attribute_palette[1] = 0;
  // As the mode was switched, the end sets the start mode again: a blank screen in 0x07, cursor at
  // the top left, and the changed palette entry 1 back in place.
  console.restore_at_end();
  EXPECT_EQ(current_video_mode(*machine), kVideoModeTextColour80);
  EXPECT_EQ(read_text_cell(*machine, 19, 29).character, ' ');
  EXPECT_EQ(read_text_cell(*machine, 0, 0).attribute, 0x07);
  EXPECT_EQ(cursor_position(*machine).row, 0);
  EXPECT_EQ(cursor_position(*machine).column, 0);
  EXPECT_EQ(cursor_shape(*machine), 0x0E0F);
  EXPECT_EQ(machine->state().vga.attribute_palette[1], 1);
}

TEST(TextConsoleEnd, WithoutASwitchTheLastScreenStays) {
  auto machine = make_test_machine();
  set_cursor_shape(*machine, 0x0E0F);
  TextConsole console(*machine, lookup_in({}));
  set_cursor_shape(*machine, 0x2000);  // the program hid the cursor
  console.move_cursor(10, 5);
  console.write_text("Hallo");
  machine->state().vga.attribute_palette[14] = 0;
  // With no switch there is no mode to set back, so the text and the cursor after it stay. The
  // cursor shape from before construction and the palette are still restored.
  console.restore_at_end();
  EXPECT_EQ(current_video_mode(*machine), kVideoModeTextColour80);
  EXPECT_EQ(read_text_cell(*machine, 9, 4).character, 'H');
  EXPECT_EQ(cursor_position(*machine).row, 9);
  EXPECT_EQ(cursor_position(*machine).column, 9);
  EXPECT_EQ(cursor_shape(*machine), 0x0E0F);
  EXPECT_EQ(machine->state().vga.attribute_palette[14], 62);
}

// An environment variable, its value or nullopt if unset, the detected hardware, and the answer
// expected. A yes or no word, in full or as one letter and in either case, beats detection:
// CGASNOWCHK=t holds even on a VGA. Other values, such as maybe or 1, leave the detected answer in
// force.
struct OverrideCase {
  std::string_view variable;
  std::optional<std::string_view> value;
  Adapter adapter;
  bool coprocessor;
  bool expected;
};
const OverrideCase kOverrides[] = {
    {"87", std::nullopt, Adapter::vga, true, true},
    {"87", std::nullopt, Adapter::vga, false, false},
    {"87", "N", Adapter::vga, true, false},
    {"87", "yes", Adapter::vga, false, true},
    {"87", "maybe", Adapter::vga, false, false},
    {"87", "", Adapter::vga, true, true},
    {"CGASNOWCHK", std::nullopt, Adapter::cga, true, true},
    {"CGASNOWCHK", "false", Adapter::cga, true, false},
    {"CGASNOWCHK", "t", Adapter::vga, true, true},
    {"HERC", std::nullopt, Adapter::hercules, true, true},
    {"HERC", "no", Adapter::hercules, true, false},
    {"HERC", "Y", Adapter::vga, true, true},
    {"HINCOLOR", std::nullopt, Adapter::hercules, true, false},
    {"HINCOLOR", "True", Adapter::hercules, true, true},
    {"HINCOLOR", "1", Adapter::hercules, true, false},
};

TEST(TextConsoleStart, EnvironmentOverridesTheDetection) {
  for (const OverrideCase& c : kOverrides) {
    std::string what = std::string(c.variable) + "=" + std::string(c.value.value_or("(unset)")) + " adapter " +
                       std::to_string(int(c.adapter));
    MachineSettings settings = with_adapter(c.adapter);
    settings.coprocessor = c.coprocessor;
    auto machine = make_test_machine(settings);
    Environment environment;
    // An unset variable gets no entry in the map, so the lookup returns nullopt for it.
    if (c.value) environment[std::string(c.variable)] = std::string(*c.value);
    TextConsole console(*machine, lookup_in(environment));
    // Picks the getter that belongs to the variable; the last branch serves HINCOLOR, the one name
    // left in the table.
    bool seen = c.variable == "87"           ? console.coprocessor_present()
                : c.variable == "CGASNOWCHK" ? console.cga_snow_check()
                : c.variable == "HERC"       ? console.hercules_adapter()
                                             : console.hercules_incolor();
    EXPECT_EQ(seen, c.expected) << what;
  }
}

}  // namespace
}  // namespace korvanta
