/*
 * Drives the emulated BIOS and DOS services the way a program would, through interrupt calls. Each
 * test builds a machine, loads a Registers value with the function number in AH and, where one is
 * needed, a subfunction or argument in AL, and passes it to call_interrupt. Answers come back in
 * the same Registers value, so it is loaded afresh before the next call. Effects that registers
 * don't show are checked in the machine's state, on its text screen or through the Keyboard and
 * cursor helpers.
 */
#include "platform/bios/interrupts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/bios/bios_layout.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_critical.h"
#include "platform/function_numbers.h"
#include "platform/machine/clock.h"
#include "platform/machine/process_context.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

Registers with_ax(uint16_t ax) {
  Registers registers;
  registers.ax = ax;
  return registers;
}

// A linear address is segment * 16 + offset, so 2000h:0010h is 20010h.
uint32_t far(uint16_t segment, uint16_t offset) { return Machine::linear(segment, offset); }

// A spare place in memory for handlers and strings of the tests.
constexpr uint16_t kScratchSegment = 0x2000;

TEST(Interrupts, WhatAVectorLeadsToDecidesTheCall) {
  auto machine = make_test_machine();
  // A new machine's DOS vector already leads to the platform's own service; no setup call is
  // needed.
  EXPECT_EQ(handler_kind(*machine, kVectorDos), HandlerKind::platform_service);
  EXPECT_EQ(handler_kind(*machine, 0x60), HandlerKind::return_at_once);  // the BIOS's dummy IRET

  // A return-from-interrupt byte in a program's data: the call returns at once.
  machine->write8(far(kScratchSegment, 0x10), kOpcodeIret);
  machine->set_vector(kVectorVideo, {kScratchSegment, 0x10});
  EXPECT_EQ(handler_kind(*machine, kVectorVideo), HandlerKind::return_at_once);
  Registers registers = with_ax(function_ax(video_function::kDisplayCombination));
  call_interrupt(*machine, kVectorVideo, registers);
  // AX comes back as it went in. Had the video service run, AL would hold 1Ah on this VGA machine.
  EXPECT_EQ(registers.ax, 0x1A00);

  // Code the machine cannot run leaves every register as it was.
  machine->write8(far(kScratchSegment, 0x20), 0x55);
  machine->set_vector(kVectorDos, {kScratchSegment, 0x20});
  EXPECT_EQ(handler_kind(*machine, kVectorDos), HandlerKind::foreign_code);
  registers = with_ax(function_ax(dos_function::kVersion));
  call_interrupt(*machine, kVectorDos, registers);
  // AX still holds the function number; the DOS service would have put the version there.
  EXPECT_EQ(registers.ax, function_ax(dos_function::kVersion));

  // A vector pointed at another service's entry runs that service, and the
  // same place written as another segment:offset is the same entry.
  machine->set_vector(
      0x60, {static_cast<uint16_t>(kDosServices.segment + 1), static_cast<uint16_t>(kDosServices.offset - 16)});
  // One segment more adds 16 to the linear address and 16 off the offset takes it away again, so
  // vector 60h now leads to the very byte of the DOS entry. Comparing segment and offset
  // separately would miss the match.
  registers = with_ax(function_ax(dos_function::kVersion));
  call_interrupt(*machine, 0x60, registers);
  EXPECT_EQ(registers.al(), 5);
}

TEST(Interrupts, DisplayCombinationAnswersOnlyOnAVga) {
  // AL is the status byte: 1Ah from a BIOS with the function.
  struct Case {
    Adapter adapter;
    uint8_t al;
    uint8_t bl;
  };
  constexpr Case kCases[] = {
      {Adapter::vga, 0x1A, 0x08},
      {Adapter::ega, 0x00, 0x00},
      {Adapter::cga, 0x00, 0x00},
      {Adapter::hercules, 0x00, 0x00},
  };
  for (const Case& c : kCases) {
    MachineSettings settings;
    settings.adapter = c.adapter;
    auto machine = make_test_machine(settings);
    // AX goes in as 1A00h, so the AL of 0 expected from the older adapters is the value the caller
    // passed.
    Registers registers = with_ax(function_ax(video_function::kDisplayCombination));
    call_interrupt(*machine, kVectorVideo, registers);
    EXPECT_EQ(registers.al(), c.al) << "adapter " << int(c.adapter);
    EXPECT_EQ(registers.bl(), c.bl) << "adapter " << int(c.adapter);
  }
}

TEST(Interrupts, VideoModeAndCursorGoThroughTheBios) {
  auto machine = make_test_machine();
  Registers registers = with_ax(function_ax(video_function::kSetMode, kVideoModeVga640x480));
  call_interrupt(*machine, kVectorVideo, registers);
  registers = with_ax(function_ax(video_function::kGetMode));
  call_interrupt(*machine, kVectorVideo, registers);
  // The mode comes back in AL and the number of text columns in AH: 640 pixels at 8 per character
  // make 80.
  EXPECT_EQ(registers.al(), 0x12);
  EXPECT_EQ(registers.ah(), 80);

  registers = with_ax(function_ax(video_function::kSetMode, kVideoModeTextGrey80));
  call_interrupt(*machine, kVectorVideo, registers);
  registers = with_ax(function_ax(video_function::kSetCursorPosition));
  registers.dx = 0x0C27;  // row 12, column 39
  call_interrupt(*machine, kVectorVideo, registers);
  EXPECT_EQ(cursor_position(*machine).row, 12);
  EXPECT_EQ(cursor_position(*machine).column, 39);
  registers = with_ax(function_ax(video_function::kSetCursorShape));
  registers.cx = 0x2000;
  call_interrupt(*machine, kVectorVideo, registers);
  // One call returns both the position in DX and the shape in CX, so it checks the two set calls
  // above together.
  registers = with_ax(function_ax(video_function::kGetCursorPosition));
  call_interrupt(*machine, kVectorVideo, registers);
  EXPECT_EQ(registers.dx, 0x0C27);
  EXPECT_EQ(registers.cx, 0x2000);

  // A mode the adapter cannot show is ignored.
  MachineSettings ega;
  ega.adapter = Adapter::ega;
  auto old = make_test_machine(ega);
  registers = with_ax(function_ax(video_function::kSetMode, kVideoModeVga640x480));
  call_interrupt(*old, kVectorVideo, registers);
  // Nothing else set a mode on this machine, so 3 is the mode it started in.
  EXPECT_EQ(current_video_mode(*old), 3);
}

TEST(Interrupts, PaletteRegistersAndBorder) {
  auto machine = make_test_machine();
  Registers registers = with_ax(function_ax(video_function::kPalette, palette_function::kSetRegister));
  // BL is the register and BH its value: 3F01h is register 01h and value 3Fh.
  registers.bx = 0x3F01;  // register 1 shows colour table entry 63
  call_interrupt(*machine, kVectorVideo, registers);
  registers = with_ax(function_ax(video_function::kPalette, palette_function::kSetBorder));
  registers.bx = 0x0400;  // border 4
  call_interrupt(*machine, kVectorVideo, registers);
  EXPECT_EQ(machine->state().vga.attribute_palette[1], 63);
  EXPECT_EQ(machine->state().vga.border, 4);

  // All sixteen and the border from ES:DX, then read back.
  for (uint16_t i = 0; i < 17; ++i) machine->write8(far(kScratchSegment, i), static_cast<uint8_t>(i + 2));
  registers = with_ax(function_ax(video_function::kPalette, palette_function::kSetAllRegisters));
  // The table begins at offset 0 of the segment, so DX keeps the value with_ax leaves in it.
  registers.es = kScratchSegment;
  call_interrupt(*machine, kVectorVideo, registers);
  // Byte i of the table holds i + 2: register 15 gets 17, and the seventeenth byte, index 16,
  // gives the border 18.
  EXPECT_EQ(machine->state().vga.attribute_palette[15], 17);
  EXPECT_EQ(machine->state().vga.border, 18);
  registers = with_ax(function_ax(video_function::kPalette, palette_function::kGetRegister));
  // BL asks for register 3, whose table byte was 3 + 2, so BH answers 5.
  registers.bx = 0x0003;
  call_interrupt(*machine, kVectorVideo, registers);
  EXPECT_EQ(registers.bh(), 5);

  // A CGA has no palette registers.
  MachineSettings cga;
  cga.adapter = Adapter::cga;
  auto old = make_test_machine(cga);
  const uint8_t before = old->state().vga.attribute_palette[1];
  registers = with_ax(function_ax(video_function::kPalette, palette_function::kSetRegister));
  registers.bx = 0x3F01;
  call_interrupt(*old, kVectorVideo, registers);
  EXPECT_EQ(old->state().vga.attribute_palette[1], before);
}

TEST(Interrupts, EquipmentWordReportsTheDisketteDrives) {
  for (int floppies : {0, 1, 2}) {
    MachineSettings settings;
    settings.floppy_drives = static_cast<uint8_t>(floppies);
    auto machine = make_test_machine(settings);
    // This interrupt has no function number to load; the answer is the whole of AX.
    Registers registers;
    call_interrupt(*machine, kVectorEquipment, registers);
    // Bit 0 says only whether there is a diskette drive at all, so one drive and two give the same
    // 1.
    EXPECT_EQ(registers.ax & 1, floppies > 0 ? 1 : 0) << "floppies " << floppies;
  }
}

TEST(Interrupts, KeyboardReadAvailabilityAndShiftFlags) {
  auto machine = make_test_machine();
  ProcessContext context(*machine);
  Keyboard keyboard(*machine);
  Registers registers = with_ax(function_ax(keyboard_function::kKeyAvailable));
  call_interrupt(*machine, kVectorKeyboard, registers);
  // The zero flag is the answer here: set when the buffer is empty, clear when a key waits.
  EXPECT_NE(registers.flags & kFlagZero, 0) << "no key waits";

  ASSERT_TRUE(keyboard.push({'a', 0x1E}));
  ASSERT_TRUE(keyboard.push({0xE0, kScanUp}));
  registers = with_ax(function_ax(keyboard_function::kKeyAvailable));
  call_interrupt(*machine, kVectorKeyboard, registers);
  EXPECT_EQ(registers.flags & kFlagZero, 0);
  // The scan code 1Eh is in AH and the character 'a', 61h, in AL.
  EXPECT_EQ(registers.ax, 0x1E61);
  registers = with_ax(function_ax(keyboard_function::kRead));
  call_interrupt(*machine, kVectorKeyboard, registers);
  EXPECT_EQ(registers.ax, 0x1E61) << "01h leaves the key, 00h takes it";
  registers = with_ax(function_ax(keyboard_function::kRead));
  call_interrupt(*machine, kVectorKeyboard, registers);
  // The key was pushed with E0h as its character; this older read function hands it out as 0,
  // leaving only the scan code in AH.
  EXPECT_EQ(registers.ax, kScanUp << 8) << "the grey cursor key without its E0h";
  EXPECT_TRUE(keyboard.empty());

  keyboard.set_shift_flags(kShiftCtrl | kShiftLeft);
  registers = with_ax(function_ax(keyboard_function::kShiftFlags));
  call_interrupt(*machine, kVectorKeyboard, registers);
  EXPECT_EQ(registers.al(), kShiftCtrl | kShiftLeft);
}

TEST(Interrupts, TickCountFollowsTheClock) {
  MachineSettings settings;
  auto machine = make_test_machine(settings);
  // 70000 does not fit in 16 bits, so both halves of the count are tested: CX is 1 and DX is 4464.
  Clock(*machine).wait_until_pit(70000 * kPitTicksPerBiosTick);
  Registers registers = with_ax(function_ax(time_function::kReadTickCount));
  call_interrupt(*machine, kVectorTimeOfDay, registers);
  EXPECT_EQ((uint32_t{registers.cx} << 16) | registers.dx, 70000u);
  EXPECT_EQ(registers.al(), 0);
}

TEST(Interrupts, DosVectorsRoundTrip) {
  auto machine = make_test_machine();
  Registers registers = with_ax(function_ax(dos_function::kGetVector, kVectorCtrlC));
  call_interrupt(*machine, kVectorDos, registers);
  // DOS returns a vector in ES:BX but takes a new one in DS:DX, so the round trip uses different
  // registers each way.
  EXPECT_EQ(registers.es, kDosCtrlC.segment);
  EXPECT_EQ(registers.bx, kDosCtrlC.offset);

  registers = with_ax(function_ax(dos_function::kSetVector, kVectorCtrlC));
  // The address is only stored and read back; the test never calls through it.
  registers.ds = 0xF000;
  registers.dx = 0x1234;
  call_interrupt(*machine, kVectorDos, registers);
  registers = with_ax(function_ax(dos_function::kGetVector, kVectorCtrlC));
  call_interrupt(*machine, kVectorDos, registers);
  EXPECT_EQ(registers.es, 0xF000);
  EXPECT_EQ(registers.bx, 0x1234);
}

TEST(Interrupts, DosVersionStringAndFlush) {
  MachineSettings settings;
  settings.dos_major = 3;
  settings.dos_minor = 30;
  auto machine = make_test_machine(settings);
  ProcessContext context(*machine);
  Registers registers = with_ax(function_ax(dos_function::kVersion));
  call_interrupt(*machine, kVectorDos, registers);
  EXPECT_EQ(registers.al(), 3);
  EXPECT_EQ(registers.ah(), 30);

  const std::string text = "Hallo$Rest";
  for (size_t i = 0; i < text.size(); ++i) {
    machine->write8(far(kScratchSegment, static_cast<uint16_t>(i)), static_cast<uint8_t>(text[i]));
  }
  registers = with_ax(function_ax(dos_function::kStringOutput));
  registers.ds = kScratchSegment;
  call_interrupt(*machine, kVectorDos, registers);
  // "Hallo" fills columns 0 to 4, which leaves the cursor at column 5.
  EXPECT_EQ(read_text_cell(*machine, 0, 4).character, 'o');
  EXPECT_EQ(read_text_cell(*machine, 0, 5).character, ' ') << "the string ends at '$'";
  EXPECT_EQ(cursor_position(*machine).column, 5);

  Keyboard keyboard(*machine);
  keyboard.push({'x', 0x2D});
  keyboard.push({'y', 0x15});
  registers = with_ax(function_ax(dos_function::kFlushKeyboard));
  call_interrupt(*machine, kVectorDos, registers);
  EXPECT_TRUE(keyboard.empty());
}

// Adds a shorthand for DOS calls on the fixture's machine whose only argument is DX. The registers
// come back by value, so a test can keep one call's answer and compare it with a later one.
class DosDriveInterrupts : public DosDriveTest {
 protected:
  Registers dos_call(uint8_t function, uint16_t dx) {
    Registers registers = with_ax(function_ax(function));
    registers.dx = dx;
    call_interrupt(*machine_, kVectorDos, registers);
    return registers;
  }
};

TEST_F(DosDriveInterrupts, DriveQueriesAnswerForMappedAndAbsentDrives) {
  DriveEntry& c = dos().drives[kDriveC];
  c.free_bytes_set = true;
  c.free_bytes = 850000;

  Registers space = dos_call(dos_function::kFreeSpace, 3);  // C:
  // Free space is the product of sectors per cluster, free clusters and bytes per sector. It must
  // be exact: 850000 is not a multiple of 512, so an answer in 512-byte sectors could not match.
  // The 64-bit cast keeps the product from overflowing.
  EXPECT_EQ(uint64_t{space.ax} * space.bx * space.cx, 850000u);
  EXPECT_EQ(dos_call(dos_function::kFreeSpace, 0).ax, space.ax) << "0 is the current drive, C:";
  EXPECT_EQ(dos_call(dos_function::kFreeSpace, 5).ax, 0xFFFF) << "E: is not mapped";

  Registers allocation = dos_call(dos_function::kAllocationInfo, 0);
  EXPECT_NE(allocation.al(), 0xFF);
  EXPECT_EQ(allocation.cx, space.cx);
  EXPECT_EQ(machine_->read8(far(allocation.ds, allocation.bx)), 0xF8) << "a hard disk's media byte";
  EXPECT_EQ(dos_call(dos_function::kAllocationInfo, 5).al(), 0xFF);

  // Selecting a drive: AL is the number of drives; an absent one stays unselected.
  Registers select = dos_call(dos_function::kSelectDrive, kDriveA);
  EXPECT_GE(select.al(), 5);
  EXPECT_EQ(dos().current_drive, kDriveC);
  map_drive_folder(dos(), 3, drive_c_);  // D:, the same folder
  // Drive numbers differ between calls. Selecting counts from 0, so 3 is D:, while the free space
  // call above counts from 1 and keeps 0 for the current drive, so there 3 is C:.
  dos_call(dos_function::kSelectDrive, 3);
  EXPECT_EQ(dos().current_drive, 3);
  EXPECT_EQ(dos_call(dos_function::kCurrentDrive, 0).al(), 3);
}

TEST(Interrupts, CriticalErrorHandlersAnswerIgnoreAndRemember) {
  auto machine = make_test_machine();
  Registers registers = with_ax(0x0002);  // a disk error on C:
  registers.di = 0x0002;                  // drive not ready
  call_interrupt(*machine, kVectorCriticalError, registers);
  // AL went in as the drive number 2 and comes back as the action to take, so 0 shows that the
  // handler answered.
  EXPECT_EQ(registers.al(), 0) << "ignore";
  EXPECT_EQ(remembered_critical_error(machine->state().dos), 2);
}

}  // namespace
}  // namespace korvanta
