/*
 * Checks the emulated PC's memory as programs and a second process see it: the state at power-on,
 * the wrap of addresses, sharing across a fork and the keyboard buffer. Each test makes a machine
 * of its own, so nothing carries over between them. Bytes are read through Machine::linear, which
 * turns a segment and offset into the address that read8 takes.
 */
#include "platform/machine/machine.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/bios/bios_layout.h"
#include "platform/bios/keyboard.h"

namespace korvanta {
namespace {

std::unique_ptr<Machine> created_machine(MachineSettings settings = {}) {
  std::string error;
  auto machine = Machine::create(settings, error);
  EXPECT_TRUE(machine) << error;
  return machine;
}

TEST(Machine, PowersOnAsDosLeavesAPc) {
  auto machine = created_machine();
  EXPECT_EQ(machine->bda8(kBdaVideoMode), kVideoModeTextColour80);
  EXPECT_EQ(machine->bda16(kBdaKeyboardHead), kBdaKeyboardBufferStart);
  EXPECT_EQ(machine->bda16(kBdaEquipmentWord) & 1, 1);
  // The vector must lead to a real handler, so the first byte at its target may not be a bare
  // IRET.
  auto ctrl_c = machine->vector(kVectorCtrlC);
  EXPECT_NE(machine->read8(Machine::linear(ctrl_c.segment, ctrl_c.offset)), kOpcodeIret);
  auto mouse = machine->vector(kVectorMouse);
  EXPECT_NE(machine->read8(Machine::linear(mouse.segment, mouse.offset)), kOpcodeIret);
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 0)), ' ');
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 1)), 0x07);
}

TEST(Machine, WithoutMouseDriverTheVectorLeadsToAReturn) {
  MachineSettings settings;
  settings.mouse_driver = false;
  settings.floppy_drives = 0;
  auto machine = created_machine(settings);
  auto mouse = machine->vector(kVectorMouse);
  EXPECT_EQ(machine->read8(Machine::linear(mouse.segment, mouse.offset)), kOpcodeIret);
  EXPECT_EQ(machine->bda16(kBdaEquipmentWord) & 1, 0);
}

TEST(Machine, AddressesWrapAtOneMebibyte) {
  auto machine = created_machine();
  // FFFFh * 16 + 10h is 100000h, one past the last byte of the mebibyte, so it comes out as 0.
  EXPECT_EQ(Machine::linear(0xFFFF, 0x0010), 0u);
  // The low byte CDh lands in the last byte of memory and the high byte ABh wraps to address 0.
  machine->write16(kMemoryBytes - 1, 0xABCD);
  EXPECT_EQ(machine->read8(kMemoryBytes - 1), 0xCD);
  EXPECT_EQ(machine->read8(0), 0xAB);
}

TEST(Machine, AChildProcessAttachesToTheSameMemoryAndKeyboard) {
  auto machine = created_machine();
  int descriptor = machine->descriptor();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string error;
    auto attached = Machine::attach(descriptor, error);
    // Status 10 tells a failed attach, or one that claims ownership, from a clean run. _exit keeps
    // the child from running the parent's test teardown.
    if (!attached || attached->is_owner()) _exit(10);
    attached->write8(0x5000, 0x42);
    Keyboard(*attached).push({'x', 45});
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(machine->read8(0x5000), 0x42);
  auto key = Keyboard(*machine).pop();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->character, 'x');
  EXPECT_EQ(key->scan_code, 45);
}

TEST(Machine, AttachRefusesADescriptorThatIsNoMachine) {
  std::string error;
  EXPECT_FALSE(Machine::attach(0, error));
  EXPECT_FALSE(error.empty());
}

TEST(Keyboard, HoldsFifteenKeysAndDropsTheSixteenth) {
  auto machine = created_machine();
  Keyboard keyboard(*machine);
  // In the BIOS ring of 16 slots, equal head and tail mean empty, so one slot has to stay free.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard.push({static_cast<uint8_t>('a' + i), 30}));
  EXPECT_FALSE(keyboard.push({'z', 44}));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.pop()->character, 'a' + i);
  EXPECT_FALSE(keyboard.pop());
}

}  // namespace
}  // namespace korvanta
