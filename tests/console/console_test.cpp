// The console as one program sees it: the runtime's vectors held for the
// program's lifetime, and the break keys that end it or do not.
#include "console/console.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios/bios_layout.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/runtime_vectors.h"
#include "platform/function_numbers.h"
#include "platform/machine/frontend.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/scripted_frontend.h"

namespace korvanta {
namespace {

// A break key only marks its break, as the headless frontend hands it over.
constexpr ScriptedKey kCtrlC{{0x03, 0x2E}, 0, kVectorCtrlC};
constexpr ScriptedKey kCtrlBreak{{0x00, 0x00}, 0, kVectorCtrlBreak};
constexpr ScriptedKey kLetterX{{'x', 0x2D}};

class ConsoleTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    write_c("TEN.DAT", "0123456789");
    for (uint8_t vector : {kVectorDivideError, kVectorCriticalError}) {
      found_.push_back(machine_->vector(vector));
    }
  }
  void TearDown() override {
    machine_->set_frontend(nullptr);
    DosDriveTest::TearDown();
  }

  // Runs a program that opens a file and reads keys until an "x"; returns
  // the keys it saw, and whether it got past its loop.
  std::vector<std::string> run_program(std::deque<ScriptedKey> keys, bool swallow_breaks) {
    ScriptedFrontend frontend;
    frontend.keys = std::move(keys);
    machine_->set_frontend(&frontend);
    Console console(*machine_, [](std::string_view) { return std::optional<std::string>{}; });
    EXPECT_TRUE(is_runtime_handler(machine_->vector(kVectorDivideError))) << "taken at the start";
    std::vector<std::string> seen;
    const int status = console.program.run(0, [&](int) {
      console.files.open_file(1, "TEN.DAT", FileMode::binary);
      if (swallow_breaks) suppress_breaks(console);
      for (std::string key; key != "x";) {
        key = console.keys.read_key();
        if (!key.empty()) seen.push_back(key);
      }
      seen.push_back("past the loop");
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(console.files.is_open(1)) << "the program's end closes its files";
    machine_->set_frontend(nullptr);
    return seen;
  }

  // What both programs do first: 23h and 1Bh to a CFh byte of their own.
  static void suppress_breaks(Console& console) {
    const uint16_t handler = console.data.program_data_offset(1);
    console.data.write_byte(handler, kOpcodeIret);
    for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak}) {
      console.interrupts.set_register(1, function_ax(dos_function::kSetVector, vector));
      console.interrupts.set_register(8, console.data.segment());
      console.interrupts.set_register(4, handler);
      console.interrupts.call_interrupt(0x21);
    }
  }

  void expect_vectors_given_back() {
    EXPECT_EQ(machine_->vector(kVectorDivideError).offset, found_[0].offset);
    EXPECT_EQ(machine_->vector(kVectorCriticalError).offset, found_[1].offset);
  }

  std::vector<Machine::FarPointer> found_;
};

TEST_F(ConsoleTest, CtrlCThroughDossHandlerEndsTheProgram) {
  const auto seen = run_program({kCtrlC, kLetterX}, false);
  EXPECT_EQ(seen, std::vector<std::string>{"\x03"}) << "the key itself still arrives";
  expect_vectors_given_back();
}

TEST_F(ConsoleTest, CtrlBreakThroughDossHandlersEndsTheProgram) {
  const auto seen = run_program({kCtrlBreak, kLetterX}, false);
  EXPECT_EQ(seen, std::vector<std::string>{std::string(2, '\0')});
}

TEST_F(ConsoleTest, TheDoNothingHandlerSwallowsBothBreakKeys) {
  const auto seen = run_program({kCtrlC, kCtrlBreak, kLetterX}, true);
  EXPECT_EQ(seen, (std::vector<std::string>{"\x03", std::string(2, '\0'), "x", "past the loop"}));
  expect_vectors_given_back();
}

}  // namespace
}  // namespace korvanta
