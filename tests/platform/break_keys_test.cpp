/*
 * Posts Ctrl-C and Ctrl-Break to the keyboard and checks when their delivery ends the running
 * program. The fixture gives the process context a break_ending that throws, so an ended program
 * shows as an exception, which ends_program turns into true. Before posting, the tests choose the
 * outcome by changing interrupt vectors, the bytes a vector points at, or the context itself.
 */
#include "platform/bios/break_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/bios/bios_layout.h"
#include "platform/bios/interrupts.h"
#include "platform/bios/keyboard.h"
#include "platform/function_numbers.h"
#include "platform/machine/process_context.h"
#include "platform/machine/session_end.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct ProgramStopped {};

// SetUp writes an IRET at this address, so a vector pointing here returns at once and swallows the
// break.
constexpr Machine::FarPointer kDoNothing{0x2000, 0x0010};

class BreakKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    machine_->write8(Machine::linear(kDoNothing.segment, kDoNothing.offset), kOpcodeIret);
    context_.emplace(*machine_);
    context_->break_ending = [] { throw ProgramStopped{}; };
  }

  // True when delivering a break for `vector` ended the program.
  bool ends_program(uint8_t vector) {
    Keyboard(*machine_).post_break(vector);
    try {
      deliver_pending_break(*machine_);
    } catch (const ProgramStopped&) {
      return true;
    }
    return false;
  }

  std::unique_ptr<Machine> machine_;
  // Declared after machine_ so that it is destroyed first, while the machine it was built on still
  // exists.
  std::optional<ProcessContext> context_;
};

TEST_F(BreakKeys, TheVectorsDecideWhetherABreakEndsTheProgram) {
  struct Case {
    const char* what;
    uint8_t posted;
    bool ctrl_c_swallowed, ctrl_break_swallowed;
    bool ends;
  };
  constexpr Case kCases[] = {
      {"Ctrl-C, DOS's handler", kVectorCtrlC, false, false, true},
      {"Ctrl-C, do-nothing handler", kVectorCtrlC, true, false, false},
      {"Ctrl-Break, both do nothing", kVectorCtrlBreak, true, true, false},
      {"Ctrl-Break, only 1Bh does nothing", kVectorCtrlBreak, false, true, false},
      {"Ctrl-Break, DOS's 1Bh passes on to a do-nothing 23h", kVectorCtrlBreak, true, false, false},
      {"Ctrl-Break, DOS's handlers", kVectorCtrlBreak, false, false, true},
  };
  for (const Case& c : kCases) {
    // Both vectors are set in every round, so no case inherits a handler from the one before. With
    // 1Bh swallowed, DOS's 23h handler is never reached and the program goes on, as in the fourth
    // case.
    machine_->set_vector(kVectorCtrlC, c.ctrl_c_swallowed ? kDoNothing : kDosCtrlC);
    machine_->set_vector(kVectorCtrlBreak, c.ctrl_break_swallowed ? kDoNothing : kDosCtrlBreak);
    EXPECT_EQ(ends_program(c.posted), c.ends) << c.what;
  }
}

TEST_F(BreakKeys, ABreakIsDeliveredOnce) {
  EXPECT_TRUE(ends_program(kVectorCtrlC));
  // The first delivery left by an exception, yet it must have used up the request; a break still
  // pending would throw again here.
  EXPECT_NO_THROW(deliver_pending_break(*machine_));
}

TEST_F(BreakKeys, CodeTheMachineCannotRunEndsTheProgram) {
  machine_->write8(Machine::linear(0x2000, 0x0020), 0x55);
  machine_->set_vector(kVectorCtrlC, {0x2000, 0x0020});
  EXPECT_TRUE(ends_program(kVectorCtrlC));
}

TEST_F(BreakKeys, ADosCallDeliversTheBreak) {
  Keyboard(*machine_).post_break(kVectorCtrlC);
  Registers registers;
  registers.ax = function_ax(dos_function::kVersion);
  // Nothing calls deliver_pending_break here, so the exception has to come out of the DOS call
  // itself.
  EXPECT_THROW(call_interrupt(*machine_, kVectorDos, registers), ProgramStopped);
}

TEST_F(BreakKeys, AProcessWithoutAnEndingDropsTheBreak) {
  // A context without an ending, and no context at all.
  for (bool with_context : {true, false}) {
    if (with_context) {
      // The context has to stay until this round is over, so the round that resets it comes
      // second.
      context_->break_ending = {};
    } else {
      context_.reset();
    }
    EXPECT_FALSE(ends_program(kVectorCtrlC)) << "context " << with_context;
    EXPECT_EQ(Keyboard(*machine_).take_break(), 0) << "context " << with_context;
    // Calling DOS's Ctrl-C handler directly still ends the process's part.
    Registers registers;
    EXPECT_THROW(call_interrupt(*machine_, kVectorCtrlC, registers), SessionEnded) << "context " << with_context;
  }
}

}  // namespace
}  // namespace korvanta
