/*
 * Raises errors inside a running starter and checks what the user sees and what is left behind.
 * The error goes to an armed trap, which draws a framed box with a message, waits for a key and
 * ends the program with status 0. The front end keeps the final screen, which is compared row by
 * row with one built here from the same parts. StarterState carries what the screen needs from
 * before the error: the current file name, and the old break vectors with the flag that says
 * whether to put them back.
 */
#include "starter/error_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/error.h"
#include "platform/pc_constants.h"
#include "starter/error_messages.h"
#include "tests/starter/starter_test_machine.h"

namespace korvanta {
namespace {

using testing::StarterMachine;

constexpr char kAttributeBox = '\x1E';      // 14 on 1
constexpr char kAttributeCleared = '\x07';  // 7 on 0, as the mode switch leaves it

// "Drücken Sie eine beliebige Taste für die Rückkehr zum DOS !" (ü 81h)
const std::string kPrompt =
    "Dr\x81"
    "cken Sie eine beliebige Taste f\x81"
    "r die R\x81"
    "ckkehr zum DOS !";

// One border, 78 fill characters and another border make the full 80 columns.
std::string framed(char left, char fill, char right) { return left + std::string(78, fill) + right; }

// Row 12 or 14 of the box with `text` from `column` on.
std::string inner_row(const std::string& text, int column) {
  std::string row = framed('\xB3', ' ', '\xB3');  // │
  // Columns count from 1, so column 21 is index 20. As many characters go out as come in, which
  // keeps the row 80 wide as long as the text fits.
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

std::vector<std::string> expected_screen(const std::string& message, int column) {
  // Starts from a blank screen. The indexes below count from 0, so rows 10 to 14 are screen rows
  // 11 to 15.
  std::vector<std::string> rows(kTextRows, std::string(kTextColumns, ' '));
  rows[10] = framed('\xDA', '\xC4', '\xBF');  // ┌─┐
  rows[11] = inner_row(message, column);
  rows[12] = framed('\xC3', '\xC4', '\xB4');  // ├─┤
  rows[13] = inner_row(kPrompt, 12);
  rows[14] = framed('\xC0', '\xC4', '\xD9');  // └─┘
  return rows;
}

// The three break vectors as a starter that replaced them leaves them, and
// the old ones in its block: Ctrl-C at F000h:1234h among them.
const Machine::FarPointer kDoNothing{0x0D00, 0x0100};
// The top bit is set in F000h and FF54h, so these vectors also show that such words come back
// unchanged after sign_extended().
const Machine::FarPointer kOldCtrlC{0xF000, 0x1234};
const Machine::FarPointer kOldCtrlBreak{0x0070, 0x0420};
const Machine::FarPointer kOldPrintScreen{0xF000, 0xFF54};

StarterState replaced_keys_state() {
  StarterState state;
  state.block.oldCtrlCSegment = sign_extended(kOldCtrlC.segment);
  state.block.oldCtrlCOffset = sign_extended(kOldCtrlC.offset);
  state.block.oldCtrlBreakSegment = sign_extended(kOldCtrlBreak.segment);
  state.block.oldCtrlBreakOffset = sign_extended(kOldCtrlBreak.offset);
  state.block.oldPrintScreenSegment = sign_extended(kOldPrintScreen.segment);
  state.block.oldPrintScreenOffset = sign_extended(kOldPrintScreen.offset);
  return state;
}

// Raises `number` into an armed error screen; returns the exit status.
int run_into_error_screen(StarterMachine& starter, uint16_t number, const StarterState& state) {
  Console& console = *starter.console;
  // The trap has to be armed before the error is raised, or the error would not reach the screen.
  // Both lambdas hold references, so console and state must last until run() returns.
  return console.program.run(0, [&](int) {
    console.program.arm_error_trap([&] { show_error_screen(console, state); });
    raise_error(number);
  });
}

struct ScreenCase {
  std::string what;
  uint16_t error;
  // Shown only by messages that name a file. The refused access to KORVANTA.DAT gets the general
  // text without it.
  std::string current_file;
  bool keys_replaced;
  std::string message;
  // Counted from 1. The box centres its message by starting at 40 less half the length, rounded
  // down: 28 characters give 26, and 37 give 21.
  int column;
};

TEST(ErrorScreen, ShowsTheMessageInTheBoxAndEndsAfterAnyKey) {
  // Some strings are split behind \x84 because a hex escape swallows all hex digits that follow,
  // and the d of "digt" would count as one.
  const ScreenCase kCases[] = {
      {"KORVANTA.DAT missing", error::kFileNotFound, "KORVANTA.DAT", true, " Datei KORVANTA.DAT nicht gefunden ! ", 21},
      {"BESTELL.TXT of the wrong size", error::kDamagedFile, "BESTELL.TXT", true,
       " Datei BESTELL.TXT ist besch\x84"
       "digt ! ",
       22},
      {"bad M numbers", error::kBadCommandLine, "", false, " Falsche Eingabeparameter ! ", 26},
      {"no mouse driver", error::kNoMouseDriver, "", true, " Maustreiber nicht gefunden ! ", 25},
      {"bad file number", error::kBadFileNumber, "", true, " Unzul\x84ssige Dateinummer ! (FILES = zu klein ?) ", 16},
      {"access refused, not in the table", error::kPathFileAccess, "KORVANTA.DAT", true,
       " Nicht weiter spezifizierter Fehler ! ", 21},
      {"the graphics mode refused", error::kInvalidArgument, "", true, " Keine VGA-Bildschirmkarte gefunden ! ", 21},
      {"the main module missing at the hand-over", error::kFileNotFound, "KORVANTA.OVL", true,
       " Datei KORVANTA.OVL nicht gefunden ! ", 21},
      {"the main module refused", error::kNotAModule, "KORVANTA.OVL", true, " Nicht weiter spezifizierter Fehler ! ",
       21},
  };
  for (const ScreenCase& item : kCases) {
    SCOPED_TRACE(item.what);
    StarterMachine starter;
    StarterState state = replaced_keys_state();
    state.current_file = item.current_file;
    state.keys_replaced = item.keys_replaced;
    for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak, kVectorPrintScreen}) {
      // All three vectors start from a value that differs from the old ones, so a restored vector
      // and an untouched one can be told apart below.
      starter.machine->set_vector(vector, kDoNothing);
    }
    starter.frontend.keys = {KeyStroke{0, kScanF1}};  // a key without a character

    EXPECT_EQ(run_into_error_screen(starter, item.error, state), 0);
    // Stops the test here if no final screen was kept, since the checks below read through end.
    ASSERT_TRUE(starter.frontend.end.has_value());
    // The key that ends the wait is also taken, not left over.
    EXPECT_TRUE(starter.frontend.keys.empty());
    const std::vector<std::string> expected = expected_screen(item.message, item.column);
    for (int row = 0; row < kTextRows; ++row) {
      EXPECT_EQ(starter.frontend.end->rows[row], expected[row]) << "row " << row + 1;
      // The box attribute covers all 80 columns of its five rows, and the other rows keep the
      // attribute of the cleared screen.
      const bool boxed = row >= 10 && row <= 14;
      EXPECT_EQ(starter.frontend.end->attributes[row],
                std::string(kTextColumns, boxed ? kAttributeBox : kAttributeCleared))
          << "row " << row + 1;
    }
    EXPECT_EQ(starter.frontend.end->cursor_row, 23);
    EXPECT_EQ(starter.frontend.end->cursor_column, 1);

    const Machine& machine = *starter.machine;
    // Set back from the block only when the starter had replaced them.
    EXPECT_TRUE(machine.vector(kVectorCtrlC) == (item.keys_replaced ? kOldCtrlC : kDoNothing));
    EXPECT_TRUE(machine.vector(kVectorCtrlBreak) == (item.keys_replaced ? kOldCtrlBreak : kDoNothing));
    EXPECT_TRUE(machine.vector(kVectorPrintScreen) == (item.keys_replaced ? kOldPrintScreen : kDoNothing));
  }
}

TEST(ErrorScreen, AKeyTypedBeforehandEndsTheWaitAtOnce) {
  StarterMachine starter;
  // This key goes straight into the machine's keyboard and not into the front end's list, as if
  // typed before the error came up.
  Keyboard(*starter.machine).push(KeyStroke{'x', 45});
  EXPECT_EQ(run_into_error_screen(starter, error::kNoMouseDriver, StarterState{}), 0);
  EXPECT_TRUE(starter.frontend.end.has_value());
  // No poll found the keyboard empty, so the screen did not wait for a second key.
  EXPECT_EQ(starter.frontend.empty_polls, 0);
}

TEST(ErrorScreen, HasBeepedAndClosedTheFilesWhenItWaitsForTheKey) {
  StarterMachine starter;
  starter.write_file("KORVANTA.DAT", "KOR1");
  starter.console->files.open_file(1, "KORVANTA.DAT", FileMode::binary);
  starter.frontend.keys = {KeyStroke{'\r', kScanEnter}};
  // Both values start out wrong, so the test fails if the poll hook is never called.
  bool open_at_wait = true;
  uint64_t tones_at_wait = 0;
  // The hook runs while the screen is polling for its key, which is the moment in question.
  // Looking after the run would not tell whether the file was closed before the wait or only when
  // the program ended.
  starter.frontend.on_poll = [&] {
    open_at_wait = starter.console->files.is_open(1);
    const ToneQueueState& tones = starter.machine->state().tones;
    // A tone may still be queued or have been played by now, so both counts are added: one beep
    // gives 1 either way.
    tones_at_wait = tones.count + tones.entries_played;
  };
  EXPECT_EQ(run_into_error_screen(starter, error::kDamagedFile, StarterState{}), 0);
  EXPECT_FALSE(open_at_wait);
  EXPECT_EQ(tones_at_wait, 1u);
}

TEST(ErrorScreen, EveryNumberHasItsMessage) {
  struct MessageCase {
    uint16_t error;
    std::string message;
  };
  // The numbers are written out so that the test also pins their values. 5 and 101 share one
  // message, only 53 and 103 include the file name, and numbers without a message of their own,
  // such as 0 or 255, get the general one.
  const MessageCase kMessages[] = {
      {5, " Keine VGA-Bildschirmkarte gefunden ! "},
      {7, " Nicht genug Speicherplatz ! "},
      {52, " Unzul\x84ssige Dateinummer ! (FILES = zu klein ?) "},
      {53, " Datei KORV_002.DAT nicht gefunden ! "},
      {64, " Unzul\x84ssiger Dateiname ! "},
      {71, " Keine Diskette / Klappe offen ! "},
      {72, " Spur oder Sektor defekt ! "},
      {76, " Suchweg (Pfad) existiert nicht ! "},
      {100, " Maustreiber nicht gefunden ! "},
      {101, " Keine VGA-Bildschirmkarte gefunden ! "},
      {102, " Falsche Eingabeparameter ! "},
      {103,
       " Datei KORV_002.DAT ist besch\x84"
       "digt ! "},
      {0, " Nicht weiter spezifizierter Fehler ! "},
      {6, " Nicht weiter spezifizierter Fehler ! "},
      {75, " Nicht weiter spezifizierter Fehler ! "},
      {203, " Nicht weiter spezifizierter Fehler ! "},
      {255, " Nicht weiter spezifizierter Fehler ! "},
  };
  for (const MessageCase& item : kMessages) {
    EXPECT_EQ(starter_error_message(item.error, "KORV_002.DAT"), item.message) << "error " << item.error;
  }
}

}  // namespace
}  // namespace korvanta
