/*
 * Draws the starter's error box, waits for a key, puts back the break-key vectors if they had been
 * replaced and ends the program. The message is fetched first, from the error number and file name
 * as the trap found them. The box is drawn empty, then the message and the prompt are written into
 * its two blank rows.
 */
#include "starter/error_screen.h"

#include <algorithm>
#include <string>

#include "console/dos_vector_calls.h"
#include "platform/text_colours.h"
#include "starter/error_messages.h"
#include "starter/machine_checks.h"

namespace korvanta {

// "Drücken Sie eine beliebige Taste für die Rückkehr zum DOS !" (ü 81h)
const std::string_view kErrorScreenPrompt =
    "Dr\x81"
    "cken Sie eine beliebige Taste f\x81"
    "r die R\x81"
    "ckkehr zum DOS !";

namespace {

// With the two frame characters this makes exactly 80 columns, which draw_box relies on to reach
// the next row.
constexpr int kBoxInnerColumns = 78;
constexpr int kBoxTopRow = 11;
constexpr int kMessageRow = 12;
constexpr int kPromptRow = 14;
// The 59 characters of the prompt then cover columns 12 to 70, inside the frame.
constexpr int kPromptColumn = 12;
constexpr int kCursorRowAtEnd = 23;

// Single-line box characters, code page 437.
constexpr char kBoxTopLeft = '\xDA';      // ┌
constexpr char kBoxTopRight = '\xBF';     // ┐
constexpr char kBoxHorizontal = '\xC4';   // ─
constexpr char kBoxVertical = '\xB3';     // │
constexpr char kBoxTeeLeft = '\xC3';      // ├
constexpr char kBoxTeeRight = '\xB4';     // ┤
constexpr char kBoxBottomLeft = '\xC0';   // └
constexpr char kBoxBottomRight = '\xD9';  // ┘

std::string box_line(char left, char fill, char right) { return left + std::string(kBoxInnerColumns, fill) + right; }

// Each line fills its 80 columns, so the five land on rows 11 to 15
// without a line end between them.
void draw_box(TextConsole& text) {
  text.move_cursor(kBoxTopRow, 1);
  text.write_text(box_line(kBoxTopLeft, kBoxHorizontal, kBoxTopRight));
  text.write_text(box_line(kBoxVertical, ' ', kBoxVertical));
  text.write_text(box_line(kBoxTeeLeft, kBoxHorizontal, kBoxTeeRight));
  text.write_text(box_line(kBoxVertical, ' ', kBoxVertical));
  text.write_text(box_line(kBoxBottomLeft, kBoxHorizontal, kBoxBottomRight));
}

// A key typed before the box appeared ends the wait at once: the buffer is
// not emptied first.
void wait_for_any_key(KeyInput& keys) {
  while (keys.read_key().empty()) {
  }
}

// The block keeps each half sign-extended, so low_word recovers the register value: -4096 becomes
// segment F000h again. Each pair is segment first, then offset.
void restore_break_keys(InterruptCalls& calls, const HandOverBlock& block) {
  set_vector_through_dos(calls, kVectorCtrlC, {low_word(block.oldCtrlCSegment), low_word(block.oldCtrlCOffset)});
  set_vector_through_dos(calls, kVectorCtrlBreak,
                         {low_word(block.oldCtrlBreakSegment), low_word(block.oldCtrlBreakOffset)});
  set_vector_through_dos(calls, kVectorPrintScreen,
                         {low_word(block.oldPrintScreenSegment), low_word(block.oldPrintScreenOffset)});
}

}  // namespace

void show_error_screen(Console& console, const StarterState& state) {
  const std::string message = starter_error_message(console.program.error_number(), state.current_file);
  console.sound.beep();
  // A file whose content failed the installation check is still open at this point.
  console.files.close_all_files();

  TextConsole& text = console.text;
  text.set_display_mode(DisplayMode::text_mode);
  text.clear_screen();
  text.set_colour(kYellow, kBlue);
  draw_box(text);
  const int message_columns = static_cast<int>(message.size());
  // Centres the message: 38 characters start at column 21. The lower bound of 1 keeps the column
  // valid when a long file name makes the message wider than the screen.
  text.move_cursor(kMessageRow, std::max(1, (kTextColumns - message_columns) / 2));
  text.write_text(message);
  text.write_newline();
  text.move_cursor(kPromptRow, kPromptColumn);
  text.write_text(kErrorScreenPrompt);

  wait_for_any_key(console.keys);
  // Without the flag the block may still hold its zero defaults, and restoring would point the
  // vectors at 0000:0000. It has to happen before end_program, which does not come back.
  if (state.keys_replaced) restore_break_keys(console.interrupts, state.block);
  // Leaves the cursor below the box, whose last row is 15.
  text.move_cursor(kCursorRowAtEnd, 1);
  console.program.end_program();
}

}  // namespace korvanta
