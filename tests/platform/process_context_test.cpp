/*
 * Checks that a half-read key belongs to the running program and not to the machine. A key without
 * a character takes two reads through DOS, first 00h and then its scan code, and a program may end
 * between them. A ProcessContext is the machine's current one from its construction until it ends,
 * and these keyboard calls need one.
 */
#include "platform/machine/process_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/bios/interrupts.h"
#include "platform/bios/keyboard.h"
#include "platform/function_numbers.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class ProcessContextTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_ = make_test_machine(); }

  // DOS function 07h: one character read, no echo.
  uint8_t read_character() {
    Registers registers;
    registers.ax = function_ax(dos_function::kDirectInput);
    call_interrupt(*machine_, kVectorDos, registers);
    return registers.al();
  }

  std::unique_ptr<Machine> machine_;
};

TEST_F(ProcessContextTest, ANewProgramDoesNotGetTheLastOnesHalfKey) {
  constexpr KeyStroke kF1{0, 59};
  {
    ProcessContext first(*machine_);
    Keyboard(*machine_).push(kF1);
    EXPECT_EQ(read_character(), 0) << "a key without a character reads as 00h first";
    // The program ends here, before its second read.
  }
  // If the pending half outlived the first context, the read below would return 59 instead of 'x'.
  ProcessContext second(*machine_);
  Keyboard(*machine_).push({'x', 0x2D});
  EXPECT_EQ(read_character(), 'x') << "not F1's scan code from the program before";
}

TEST_F(ProcessContextTest, ContextsComeBackInTheOrderTheyWereMade) {
  EXPECT_EQ(machine_->process_context(), nullptr);
  auto outer = std::make_unique<ProcessContext>(*machine_);
  {
    ProcessContext inner(*machine_);
    EXPECT_EQ(machine_->process_context(), &inner);
  }
  EXPECT_EQ(machine_->process_context(), outer.get());

  // Ended out of order: the later one stays, and later gives back what the
  // earlier one found.
  auto later = std::make_unique<ProcessContext>(*machine_);
  // The outer context ends while the later one is still current. The later one must then not bring
  // back a pointer to the dead outer one, but the null that outer itself had found.
  outer.reset();
  EXPECT_EQ(machine_->process_context(), later.get());
  later.reset();
  EXPECT_EQ(machine_->process_context(), nullptr);
}

TEST_F(ProcessContextTest, AKeyPollWithoutAContextIsAWiringFault) {
  Registers registers;
  registers.ax = function_ax(keyboard_function::kKeyAvailable);
  EXPECT_THROW(call_interrupt(*machine_, kVectorKeyboard, registers), std::logic_error);
  EXPECT_THROW(read_character(), std::logic_error);
}

}  // namespace
}  // namespace korvanta
