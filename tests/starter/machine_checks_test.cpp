/*
 * Exercises the step that redirects the break keys and then looks for a mouse driver and a VGA.
 * The tests set interrupt vectors or adapter settings on a simulated machine, run either
 * replace_break_keys alone or the whole run_machine_checks, and inspect the vectors, the
 * StarterState and the error number. The order matters throughout: keys first, then mouse, then
 * VGA.
 */
#include "starter/machine_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "console/error.h"
#include "platform/bios/keyboard.h"
#include "platform/pc_constants.h"
#include "tests/starter/starter_test_machine.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

using testing::kPassed;
using testing::StarterMachine;

MachineSettings machine_with(Adapter adapter, bool mouse_driver) {
  MachineSettings settings;
  settings.adapter = adapter;
  settings.mouse_driver = mouse_driver;
  return settings;
}

uint16_t run_checks(StarterMachine& starter, StarterState& state) {
  // The state belongs to the caller, so what was recorded before an error was raised can still be
  // examined afterwards.
  return raised_error([&] { run_machine_checks(starter.console->interrupts, starter.console->data, state); });
}

TEST(MachineChecks, TheOldVectorsGoIntoTheBlockSignExtended) {
  StarterMachine starter;
  Machine& machine = *starter.machine;
  // The halves are chosen on both sides of the sign bit: 0xF000, 0x8000 and 0xFFFF must turn
  // negative, while 0x1234 and 0x0070 keep their value.
  machine.set_vector(kVectorCtrlC, {0xF000, 0x1234});
  machine.set_vector(kVectorCtrlBreak, {0x0070, 0x8000});
  machine.set_vector(kVectorPrintScreen, {0x1234, 0xFFFF});
  StarterState state;
  replace_break_keys(starter.console->interrupts, starter.console->data, state);

  EXPECT_EQ(state.block.oldCtrlCSegment, -4096);
  EXPECT_EQ(state.block.oldCtrlCOffset, 4660);
  EXPECT_EQ(state.block.oldCtrlBreakSegment, 0x70);
  EXPECT_EQ(state.block.oldCtrlBreakOffset, -32768);
  EXPECT_EQ(state.block.oldPrintScreenSegment, 0x1234);
  EXPECT_EQ(state.block.oldPrintScreenOffset, -1);
  EXPECT_TRUE(state.keys_replaced);
  // The M fields are not this step's.
  EXPECT_EQ(state.block.mFirst, 0);
}

TEST(MachineChecks, TheThreeBreakVectorsLeadToOneReturnInTheProgramsData) {
  StarterMachine starter;
  Machine& machine = *starter.machine;
  // Kept to show at the end that the mouse vector is left alone; the driver check depends on where
  // it leads.
  const Machine::FarPointer mouse_before = machine.vector(kVectorMouse);
  StarterState state;
  replace_break_keys(starter.console->interrupts, starter.console->data, state);

  const Machine::FarPointer handler = machine.vector(kVectorCtrlC);
  EXPECT_EQ(handler.segment, starter.console->data.segment());
  // The handler is a lone IRET, so an interrupt through any of the three vectors returns at once
  // and has no effect.
  EXPECT_EQ(machine.read8(Machine::linear(handler.segment, handler.offset)), kOpcodeIret);
  for (uint8_t vector : {kVectorCtrlBreak, kVectorPrintScreen}) {
    EXPECT_EQ(machine.vector(vector).segment, handler.segment) << int{vector};
    EXPECT_EQ(machine.vector(vector).offset, handler.offset) << int{vector};
  }
  EXPECT_EQ(machine.vector(kVectorMouse).segment, mouse_before.segment);
  EXPECT_EQ(machine.vector(kVectorMouse).offset, mouse_before.offset);
}

TEST(MachineChecks, CtrlCAndCtrlBreakNoLongerStopTheStarter) {
  StarterMachine starter;
  StarterState state;
  replace_break_keys(starter.console->interrupts, starter.console->data, state);
  Keyboard keyboard(*starter.machine);
  // The break is posted ahead of the key, so reading "a" shows that it neither ended the program
  // nor took the key's place.
  keyboard.post_break(kVectorCtrlC);
  keyboard.push(KeyStroke{'a', 30});
  EXPECT_EQ(starter.console->keys.read_key(), "a");
  keyboard.post_break(kVectorCtrlBreak);
  keyboard.push(KeyStroke{'b', 48});
  EXPECT_EQ(starter.console->keys.read_key(), "b");
  EXPECT_FALSE(starter.frontend.end.has_value());
}

struct CheckCase {
  std::string what;
  MachineSettings settings;
  bool skip_vga;
  uint16_t error;
};

TEST(MachineChecks, TheMouseIsCheckedBeforeTheVga) {
  // The two rows that lack both mouse and VGA fix the order, since the mouse error must win. The V
  // switch lifts the VGA test only: an EGA with a mouse passes, but a CGA without one still fails.
  const CheckCase kCases[] = {
      {"VGA and mouse", machine_with(Adapter::vga, true), false, kPassed},
      {"no mouse driver", machine_with(Adapter::vga, false), false, error::kNoMouseDriver},
      {"an EGA", machine_with(Adapter::ega, true), false, error::kNoVgaAdapter},
      {"an EGA with the V switch", machine_with(Adapter::ega, true), true, kPassed},
      {"neither mouse nor VGA", machine_with(Adapter::ega, false), false, error::kNoMouseDriver},
      {"a CGA without mouse, V switch", machine_with(Adapter::cga, false), true, error::kNoMouseDriver},
  };
  for (const CheckCase& item : kCases) {
    SCOPED_TRACE(item.what);
    // Redirecting the keys changes the machine's vectors, so every row gets its own machine.
    StarterMachine starter(item.settings);
    StarterState state;
    state.skipVgaCheck = item.skip_vga;
    EXPECT_EQ(run_checks(starter, state), item.error);
    // Both errors come after the break keys were replaced.
    EXPECT_TRUE(state.keys_replaced);
  }
}

TEST(MachineChecks, TheByteTheMouseVectorLeadsToDecides) {
  StarterMachine starter;
  Machine& machine = *starter.machine;
  const uint32_t somewhere = Machine::linear(0x2000, 0x0010);
  // An IRET at the vector's target, linear address 0x2000 * 16 + 0x10 = 0x20010, counts as no
  // driver, although the vector itself is not zero.
  machine.write8(somewhere, kOpcodeIret);
  machine.set_vector(kVectorMouse, {0x2000, 0x0010});
  StarterState state;
  EXPECT_EQ(run_checks(starter, state), error::kNoMouseDriver);

  // 0000h:0000h: the byte at address 0, the low byte of vector 0's offset.
  StarterMachine zero_vector;
  zero_vector.machine->set_vector(kVectorMouse, {0, 0});
  // Guards the premise: were this byte an IRET, the check would rightly report a missing driver.
  // The pass below shows that a zero vector is not treated specially.
  ASSERT_NE(zero_vector.machine->read8(0), kOpcodeIret);
  StarterState zero_state;
  EXPECT_EQ(run_checks(zero_vector, zero_state), kPassed);
}

}  // namespace
}  // namespace korvanta
