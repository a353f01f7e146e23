/*
 * Drives the whole starter through run_starter and checks where it ends: at the hand-over to the
 * main module, on the error screen, or in a fatal error before the error trap is set. run_recorded
 * replaces the picture and hand-over steps with recorders that fill an Arrival. Failing runs are
 * judged by the text rows the scripted frontend saw at the program's end, and by whether the
 * interrupt vectors are back at their old values.
 */
#include "starter/starter_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "console/error.h"
#include "platform/pc_constants.h"
#include "tests/starter/starter_test_machine.h"

namespace korvanta {
namespace {

using testing::StarterMachine;

// Where the sequence arrived and what it handed over.
struct Arrival {
  // Stays empty when the hand-over was never reached, which is how the failing runs are told
  // apart.
  std::optional<std::string> module_name;
  HandOverBlock block;  // as the machine's hand-over area holds it
  std::string current_file_at_pictures;
  bool tables_reserved_at_pictures = false;
  bool tables_zero_at_pictures = false;
  // Starts as true, the opposite of the wanted result, so a run that never reaches the hand-over
  // cannot look like a success.
  bool tables_reserved_at_hand_over = true;
};

// The sequence with both steps of other parts replaced by recorders; the
// hand-over raises `hand_over_error` when it is not 0.
int run_recorded(StarterMachine& starter, Arrival& arrival, uint16_t hand_over_error = 0) {
  // Set in the picture step and used in the hand-over step, to ask the same tables object whether
  // its memory has been given back. It stays null if the pictures were never reached.
  StarterTables* seen_tables = nullptr;
  StarterSteps steps;
  steps.show_title_pictures = [&](Console&, StarterTables& tables, StarterState& state) {
    seen_tables = &tables;
    arrival.current_file_at_pictures = state.current_file;
    arrival.tables_reserved_at_pictures = tables.reserved();
    arrival.tables_zero_at_pictures =
        tables.picture_buffer().size() == 32001 && tables.palette_table().size() == 192 &&
        std::all_of(tables.picture_buffer().begin(), tables.picture_buffer().end(), [](uint16_t c) { return c == 0; });
  };
  steps.hand_over = [&](Console& console, std::string_view module_name, const HandOverBlock&) {
    arrival.module_name = std::string(module_name);
    // The block is read from the machine's memory, not from the argument, so the test also covers
    // the writing of the hand-over area.
    arrival.block = deserialise(
        std::span<const uint8_t, kHandOverBlockBytes>(console.machine().state().hand_over_block, kHandOverBlockBytes));
    arrival.tables_reserved_at_hand_over = seen_tables != nullptr && seen_tables->reserved();
    // Raised last, so the arrival is fully recorded even when the hand-over is made to fail.
    if (hand_over_error != 0) raise_error(hand_over_error);
  };
  return run_starter(*starter.console, steps);
}

TEST(StarterSequence, AGoodInstallationArrivesAtTheHandOverWithTheBlock) {
  StarterMachine starter;
  starter.install_distribution();
  // The numbers land in mFirst and mSecond, and mGiven becomes 1 because the switch was present.
  starter.set_command_text("/M3:4 /V");
  starter.machine->set_vector(kVectorCtrlC, {0xF000, 0x1234});
  Arrival arrival;
  EXPECT_EQ(run_recorded(starter, arrival), 0);

  ASSERT_EQ(arrival.module_name, "KORVANTA.OVL");
  EXPECT_EQ(arrival.current_file_at_pictures, "BESTELL.TXT");
  EXPECT_TRUE(arrival.tables_reserved_at_pictures);
  EXPECT_TRUE(arrival.tables_zero_at_pictures);
  // The tables have to be released before the main module takes over.
  EXPECT_FALSE(arrival.tables_reserved_at_hand_over);
  EXPECT_EQ(arrival.block.mFirst, 3);
  EXPECT_EQ(arrival.block.mSecond, 4);
  EXPECT_EQ(arrival.block.mGiven, 1);
  EXPECT_EQ(arrival.block.mDefaulted, 0);
  EXPECT_EQ(arrival.block.oldCtrlCSegment, -4096);
  EXPECT_EQ(arrival.block.oldCtrlCOffset, 4660);
  // The break keys stay replaced for the main module.
  const Machine::FarPointer handler = starter.machine->vector(kVectorCtrlC);
  EXPECT_EQ(starter.machine->read8(Machine::linear(handler.segment, handler.offset)), kOpcodeIret);
}

TEST(StarterSequence, WithoutAnMSwitchTheBlockHoldsTheDefaults) {
  StarterMachine starter;
  starter.install_distribution();
  Arrival arrival;
  run_recorded(starter, arrival);
  ASSERT_TRUE(arrival.module_name);
  // The defaults are 10 and 20, and the two flags swap their values compared with a run that has
  // the switch.
  EXPECT_EQ(arrival.block.mFirst, 10);
  EXPECT_EQ(arrival.block.mSecond, 20);
  EXPECT_EQ(arrival.block.mGiven, 0);
  EXPECT_EQ(arrival.block.mDefaulted, 1);
}

// Row 12 of the error screen as the frontend saw it at the program's end.
std::string message_row(const StarterMachine& starter) {
  // Rows count from 0 here, so index 11 is row 12. Without a program end the empty string makes
  // the comparison fail.
  return starter.frontend.end ? starter.frontend.end->rows[11] : std::string();
}

// `message` at `column` inside the box's first inner row.
std::string boxed_message(const std::string& message, int column) {
  // 0xB3 is the vertical line of code page 437; 1 + 78 + 1 fills the 80 columns.
  std::string row = '\xB3' + std::string(78, ' ') + '\xB3';  // │
  // Columns count from 1. The expected columns follow from centring, (80 - length) / 2 rounded
  // down: 28 characters start at 26, 37 characters at 21.
  row.replace(static_cast<size_t>(column - 1), message.size(), message);
  return row;
}

TEST(StarterSequence, BadMNumbersEndOnTheErrorScreenWithTheVectorsUntouched) {
  StarterMachine starter;
  starter.install_distribution();
  starter.set_command_text("/M0:5");
  const Machine::FarPointer ctrl_c = starter.machine->vector(kVectorCtrlC);
  const Machine::FarPointer print_screen = starter.machine->vector(kVectorPrintScreen);
  // Answers the error screen, which waits for a key before the program ends.
  starter.frontend.keys = {KeyStroke{' ', kScanSpace}};
  Arrival arrival;
  EXPECT_EQ(run_recorded(starter, arrival), 0);
  EXPECT_FALSE(arrival.module_name);
  EXPECT_EQ(message_row(starter), boxed_message(" Falsche Eingabeparameter ! ", 26));
  // Bad parameters are rejected before the break keys are redirected, so the vectors still hold
  // their first values.
  EXPECT_TRUE(starter.machine->vector(kVectorCtrlC) == ctrl_c);
  EXPECT_TRUE(starter.machine->vector(kVectorPrintScreen) == print_screen);
  EXPECT_EQ(starter.console->program.error_label(), 0);
}

TEST(StarterSequence, NoMouseDriverEndsWithTheVectorsSetBack) {
  MachineSettings settings;
  settings.mouse_driver = false;
  StarterMachine starter(settings);
  starter.install_distribution();
  const Machine::FarPointer ctrl_c = starter.machine->vector(kVectorCtrlC);
  const Machine::FarPointer ctrl_break = starter.machine->vector(kVectorCtrlBreak);
  const Machine::FarPointer print_screen = starter.machine->vector(kVectorPrintScreen);
  starter.frontend.keys = {KeyStroke{'\x1B', kScanEscape}};
  Arrival arrival;
  EXPECT_EQ(run_recorded(starter, arrival), 0);
  EXPECT_FALSE(arrival.module_name);
  EXPECT_EQ(message_row(starter), boxed_message(" Maustreiber nicht gefunden ! ", 25));
  // The mouse check runs after the break keys were redirected, so equal vectors here mean they
  // were put back.
  EXPECT_TRUE(starter.machine->vector(kVectorCtrlC) == ctrl_c);
  EXPECT_TRUE(starter.machine->vector(kVectorCtrlBreak) == ctrl_break);
  EXPECT_TRUE(starter.machine->vector(kVectorPrintScreen) == print_screen);
}

TEST(StarterSequence, AMissingMainModuleAtTheHandOverIsNamed) {
  StarterMachine starter;
  starter.install_distribution();
  starter.frontend.keys = {KeyStroke{'\r', kScanEnter}};
  Arrival arrival;
  // The installation check leaves BESTELL.TXT as the current file, so the message can name
  // KORVANTA.OVL only if the name is set again before the hand-over.
  EXPECT_EQ(run_recorded(starter, arrival, error::kFileNotFound), 0);
  EXPECT_EQ(message_row(starter), boxed_message(" Datei KORVANTA.OVL nicht gefunden ! ", 21));
}

TEST(StarterSequence, TheInstallationCheckFollowsTheMachineChecks) {
  // No mouse and no installation: the mouse is found missing first.
  MachineSettings settings;
  settings.mouse_driver = false;
  StarterMachine starter(settings);
  starter.frontend.keys = {KeyStroke{'\r', kScanEnter}};
  Arrival arrival;
  run_recorded(starter, arrival);
  EXPECT_EQ(message_row(starter), boxed_message(" Maustreiber nicht gefunden ! ", 25));

  // This machine has the mouse driver but no files, so the run gets past the machine checks and
  // stops at the first file checked.
  StarterMachine missing;
  missing.frontend.keys = {KeyStroke{'\r', kScanEnter}};
  run_recorded(missing, arrival);
  EXPECT_EQ(message_row(missing), boxed_message(" Datei KORVANTA.OVL nicht gefunden ! ", 21));
}

TEST(StarterSequence, TooLittleMemoryForTheTablesIsFatalBeforeTheTrap) {
  MachineSettings settings;
  // The two tables need 64386 bytes, more than a machine this small has left for them.
  settings.memory_kb = 128;
  StarterMachine starter(settings);
  starter.install_distribution();
  Arrival arrival;
  EXPECT_EQ(run_recorded(starter, arrival), 0);
  EXPECT_FALSE(arrival.module_name);
  ASSERT_TRUE(starter.frontend.end.has_value());
  // A line end from row 1, then "Error", 7 as write_number writes it, and
  // the place of the step: the starter's labels are all 0.
  const std::string fatal = "Error 7  an Stelle : 0 ";
  EXPECT_EQ(starter.frontend.end->rows[1], fatal + std::string(kTextColumns - fatal.size(), ' '));
  // The failure comes before the error trap is set, so there is no boxed error screen and no
  // scripted key is needed.
  EXPECT_EQ(starter.frontend.empty_polls, 0);  // no key was waited for
}

TEST(StarterSequence, WithTheVSwitchAnEgaFailsAtTheGraphicsMode) {
  MachineSettings settings;
  settings.adapter = Adapter::ega;
  StarterMachine starter(settings);
  starter.install_distribution();
  starter.set_command_text("/v");
  starter.frontend.keys = {KeyStroke{'\r', kScanEnter}};
  // The real picture step is kept, because setting the graphics mode is what must fail. The switch
  // skips the earlier adapter check, yet the user gets the same message about the missing VGA.
  StarterSteps steps = delivered_starter_steps();
  bool handed_over = false;
  steps.hand_over = [&](Console&, std::string_view, const HandOverBlock&) { handed_over = true; };
  EXPECT_EQ(run_starter(*starter.console, steps), 0);
  EXPECT_FALSE(handed_over);
  EXPECT_EQ(message_row(starter), boxed_message(" Keine VGA-Bildschirmkarte gefunden ! ", 21));
}

}  // namespace
}  // namespace korvanta
