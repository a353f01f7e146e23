// The key filter of the installer's waits: the type-ahead flush, keys
// typed with Ctrl or Alt, two-character keys, and the keys each wait
// names. Break keys change nothing.
#include "installer/key_waits.h"

#include <gtest/gtest.h>

#include "console/error.h"
#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
using testing::side_row;
namespace fs = std::filesystem;

constexpr uint8_t kDriveE = 4;

TEST(KeyWaits, TheDrivePromptTakesOnlyAPlainDriveLetter) {
  InstallerMachine installer;
  installer.write_source_set();
  fs::create_directories(installer.base / "e");
  map_drive_folder(installer.machine->state().dos, kDriveE, (installer.base / "e").string());
  // Nothing of this answers the prompt: other letters, digits, ENTER,
  // function and cursor keys, C with Ctrl or Alt held, the break keys.
  installer.type({key('A'), key('b'), key('G'), key('1'), enter(), f1(), cursor_up(), ctrl('c'), alt('c'), ctrl_c(),
                  ctrl_break(), ctrl_enter(), key('e'), escape(), key('x')});
  ASSERT_TRUE(installer.run());
  EXPECT_EQ(installer.exit_status, 0);
  EXPECT_TRUE(installer.frontend.keys.empty());
  // Thirteen keys at the drive prompt, ESC at the introduction page, x at the end.
  ASSERT_EQ(installer.frontend.waits.size(), 15u);
  for (size_t wait = 0; wait < 13; ++wait) {
    EXPECT_EQ(installer.frontend.waits[wait].row(7).substr(2, 22), "Auf welcher Festplatte") << "key " << wait + 1;
  }
  const Screen& end = installer.end_screen();
  EXPECT_EQ(testing::text_at(end, 7, 3).substr(0, 28), "Installation f\x81r E:\\KORVANTA");
}

TEST(KeyWaits, KeysTypedBeforeAWaitAreDiscarded) {
  InstallerMachine installer;
  installer.write_source_set();
  // Typed while the source set is verified: the prompt's flush drops it.
  Keyboard(*installer.machine).push({'c', 0x2E});
  installer.type({escape(), key('x')});
  ASSERT_TRUE(installer.run());
  // ESC ended the drive prompt: no drive was chosen.
  EXPECT_EQ(testing::text_at(installer.end_screen(), 7, 3),
            "Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :");
}

TEST(KeyWaits, TheDiskettePromptTakesOnlyJAndN) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.on_command = [&](const std::string& line, int index) {
    if (index == 1) raise_error(error::kDriveNotReady);
    installer.copy_as_named(line);
  };
  installer.type({key('c'), enter(), key('Y'), key('y'), enter(), ctrl('j'), alt('j'), f1(), key('j'), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_EQ(installer.frontend.waits.size(), 10u);
  const std::string prompt = side_row("Diskette nicht eingelegt !              Zugriff wiederholen [j/n]", 3);
  for (size_t wait = 2; wait < 9; ++wait) EXPECT_EQ(installer.frontend.waits[wait].row(22), prompt) << wait;
  // J repeated copy step 1; the installation then went through.
  ASSERT_EQ(installer.commands.size(), 18u);
  EXPECT_EQ(installer.commands[0].line, installer.commands[1].line);
  EXPECT_EQ(testing::text_at(installer.end_screen(), 10, 2).substr(0, 19), "  I N S T A L L A T");
}

TEST(KeyWaits, TheEndScreenWaitsForAnOrdinaryKey) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.type({escape(), f1(), cursor_up(), ctrl('x'), alt('x'), ctrl_c(), ctrl_break(), key('q')});
  ASSERT_TRUE(installer.run());
  EXPECT_TRUE(installer.frontend.keys.empty());
  EXPECT_EQ(installer.frontend.waits.size(), 8u);
  for (size_t wait = 1; wait < 8; ++wait) {
    EXPECT_EQ(installer.frontend.waits[wait].row(24), testing::kPressAnyKeyRow) << wait;
  }
}

TEST(KeyWaits, ABreakKeyAtAWaitLeavesTheBreakVectorsAtTheDoNothingHandler) {
  InstallerMachine installer;
  installer.write_source_set();
  std::vector<uint8_t> handler_bytes;
  installer.frontend.on_wait = [&](Machine& machine) {
    for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak}) {
      const Machine::FarPointer handler = machine.vector(vector);
      handler_bytes.push_back(machine.read8(Machine::linear(handler.segment, handler.offset)));
    }
  };
  installer.type({ctrl_c(), ctrl_break(), key('c'), ctrl_c(), enter(), ctrl_break(), key('x')});
  ASSERT_TRUE(installer.run());
  EXPECT_EQ(installer.commands.size(), 17u);
  EXPECT_EQ(handler_bytes, std::vector<uint8_t>(14, kOpcodeIret));
  // The end screen put back what the installer found at its start.
  EXPECT_EQ(installer.machine->vector(kVectorCtrlC).segment, installer.start_ctrl_c.segment);
  EXPECT_EQ(installer.machine->vector(kVectorCtrlC).offset, installer.start_ctrl_c.offset);
  EXPECT_EQ(installer.machine->vector(kVectorCtrlBreak).segment, installer.start_ctrl_break.segment);
  EXPECT_EQ(installer.machine->vector(kVectorCtrlBreak).offset, installer.start_ctrl_break.offset);
}

}  // namespace
}  // namespace korvanta
