/*
 * Drives the register cells, interrupt calls and byte peeks of InterruptCalls on a fresh test
 * machine. A program stores its arguments in numbered cells; call_interrupt loads the registers
 * from them and stores the results back, so a call starts from what the one before it left.
 * peek_byte reads the program's data segment until set_peek_segment names another, and that choice
 * lasts until it is set to nullopt.
 */
#include "console/interrupt_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/error.h"
#include "console/program_data.h"
#include "platform/function_numbers.h"
#include "platform/machine/process_context.h"
#include "tests/support/expect_error.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TEST(InterruptCalls, RegisterCellsHoldSixteenBitsReadBackSigned) {
  auto machine = make_test_machine();
  InterruptCalls calls(*machine);
  struct Case {
    int64_t stored;
    int16_t read_back;
    int error;
  };
  // A store takes -32768 to 65535, the signed and the unsigned 16-bit range together. The upper
  // half reads back less 65536: 65520 becomes -16.
  constexpr Case kCases[] = {
      {65535, -1, 0},     {65520, -16, 0}, {-16, -16, 0}, {-32768, -32768, 0}, {32767, 32767, 0},
      {32768, -32768, 0}, {0, 0, 0},       {65536, 0, 6}, {-32769, 0, 6},
  };
  for (const Case& c : kCases) {
    // Cleared first, so that a refused store (65536 or -32769, error 6) has to read back 0: it
    // leaves the cell as it was.
    calls.set_register(2, 0);
    EXPECT_EQ(raised_error([&] { calls.set_register(2, c.stored); }), c.error) << "value " << c.stored;
    EXPECT_EQ(calls.get_register(2), c.read_back) << "value " << c.stored;
  }
  // Storing what was read back gives the same bits.
  calls.set_register(3, 65520);
  calls.set_register(4, calls.get_register(3));
  EXPECT_EQ(calls.get_register(4), -16);

  // Cell 0 receives the flags from a call, so it can be read but not stored.
  EXPECT_EQ(raised_error([&] { calls.set_register(0, 1); }), 5) << "the flags are not set by the program";
  EXPECT_EQ(raised_error([&] { calls.set_register(10, 1); }), 5);
  EXPECT_EQ(raised_error([&] { calls.get_register(10); }), 5);
  EXPECT_EQ(raised_error([&] { calls.get_register(-1); }), 5);
  EXPECT_EQ(calls.get_register(0), 0) << "every cell starts at 0";
  EXPECT_EQ(raised_error([&] { calls.call_interrupt(256); }), 5);
  EXPECT_EQ(raised_error([&] { calls.call_interrupt(-1); }), 5);
}

TEST(InterruptCalls, ACallLoadsAndStoresTheCells) {
  auto machine = make_test_machine();
  ProcessContext context(*machine);  // the console's, for the keyboard call
  InterruptCalls calls(*machine);
  // The saved Ctrl-C vector F000h:1234h as the starter keeps it.
  calls.set_register(1, function_ax(dos_function::kSetVector, kVectorCtrlC));
  calls.set_register(8, 0xF000);
  calls.set_register(4, 0x1234);
  calls.call_interrupt(0x21);
  calls.set_register(1, function_ax(dos_function::kGetVector, kVectorCtrlC));
  calls.call_interrupt(0x21);
  // DOS hands the vector back in ES:BX, cells 9 and 2. F000h is 61440 and reads back as 61440 -
  // 65536 = -4096; 1234h is 4660.
  EXPECT_EQ(calls.get_register(9), -4096);
  EXPECT_EQ(calls.get_register(2), 4660);
  EXPECT_EQ(calls.get_register(8), -4096) << "DS comes back as it went in";

  calls.set_register(1, function_ax(video_function::kDisplayCombination));
  calls.call_interrupt(0x10);
  EXPECT_EQ(calls.get_register(1) & 0xFF, 0x1A) << "a VGA answers 1Ah";

  calls.set_register(1, function_ax(keyboard_function::kKeyAvailable));
  calls.call_interrupt(0x16);
  EXPECT_NE(calls.get_register(0) & 0x0040, 0) << "the flags land in cell 0: no key, ZF set";
}

TEST(InterruptCalls, PeekReadsTheProgramsDataUnlessTold) {
  auto machine = make_test_machine();
  InterruptCalls calls(*machine);
  ProgramData data(*machine);
  const uint16_t handler = data.program_data_offset(1);
  data.write_byte(handler, 0xCF);
  EXPECT_EQ(calls.peek_byte(handler), 0xCF);
  EXPECT_EQ(data.program_data_offset(1), handler + 1) << "reserved bytes stay the program's";

  calls.set_peek_segment(0x0040);
  machine->set_bda8(kBdaShiftFlags, 0x0C);
  EXPECT_EQ(calls.peek_byte(kBdaShiftFlags), 0x0C);
  // An offset of -1 has to reach FFFFh in the chosen segment, so the byte is planted there.
  machine->write8(Machine::linear(0x0040, 0xFFFF), 0x5A);
  EXPECT_EQ(calls.peek_byte(-1), 0x5A) << "the low 16 bits of the offset";
  calls.set_peek_segment(std::nullopt);
  EXPECT_EQ(calls.peek_byte(handler), 0xCF);

  EXPECT_EQ(raised_error([&] { calls.set_peek_segment(65536); }), 6);
  EXPECT_EQ(raised_error([&] { calls.peek_byte(-32769); }), 6);
  EXPECT_EQ(raised_error([&] { calls.peek_byte(65536); }), 6);
}

TEST(InterruptCalls, TheMouseVectorLeadsToCodeOnlyWithADriver) {
  for (bool driver : {true, false}) {
    MachineSettings settings;
    settings.mouse_driver = driver;
    auto machine = make_test_machine(settings);
    InterruptCalls calls(*machine);
    calls.set_register(1, function_ax(dos_function::kGetVector, kVectorMouse));
    calls.call_interrupt(0x21);
    // A cell reads back signed, so the peek segment has to accept a negative number for a segment
    // of 8000h or more.
    calls.set_peek_segment(calls.get_register(9));
    // CFh is the opcode of IRET. Without a driver the vector leads to a handler that returns at
    // once; with one, the first byte has to be something else.
    EXPECT_EQ(calls.peek_byte(calls.get_register(2)) == 0xCF, !driver) << "driver " << driver;
  }
}

}  // namespace
}  // namespace korvanta
