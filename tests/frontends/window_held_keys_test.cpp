#include "frontends/window/held_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/key_delivery.h"
#include "platform/pc_constants.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// The BIOS buffer's 16 words, one always free.
constexpr int kBufferKeys = 15;

DecodedKey press(uint8_t character, uint8_t scan_code, uint8_t shift_flags = 0) {
  return DecodedKey{.key = {character, scan_code}, .shift_flags = shift_flags};
}
DecodedKey flags_event(KeyEventKind kind, uint8_t shift_flags) {
  return DecodedKey{.kind = kind, .modifier_only = true, .shift_flags = shift_flags};
}

struct HeldKeysFixture : ::testing::Test {
  // The program takes every key the buffer holds now.
  std::string take_all() {
    std::string taken;
    while (auto key = keyboard.pop()) taken += static_cast<char>(key->character);
    return taken;
  }

  std::unique_ptr<Machine> machine = make_test_machine();
  Keyboard keyboard{*machine};
  HeldKeys held;
};

// Forty keys at once, each with its key-up: the buffer fills to 15 as on a
// PC, and the rest come in, in order, as the program takes keys out.
TEST_F(HeldKeysFixture, ABurstFillsTheBufferAndTheRestFollowInOrder) {
  const std::string typed = "ECHO the quick brown fox jumps over it 1";
  for (const char c : typed) {
    held.add(keyboard, press(static_cast<uint8_t>(c), 0x1E));
    held.add(keyboard, flags_event(KeyEventKind::kRelease, 0));
  }
  std::string arrived = take_all();
  EXPECT_EQ(arrived, typed.substr(0, kBufferKeys));
  while (!held.empty()) {
    held.hand_on(keyboard);
    const std::string taken = take_all();
    ASSERT_FALSE(taken.empty()) << "held keys that never come";
    EXPECT_LE(taken.size(), static_cast<size_t>(kBufferKeys));
    arrived += taken;
  }
  EXPECT_EQ(arrived, typed);
}

// A modifier's press and release wait behind the key before them, so the
// flags change when the program can have read that key; a break key waits
// its turn too, its vector posted when its word goes into the buffer.
TEST_F(HeldKeysFixture, ShiftFlagsAndBreakKeysWaitTheirTurn) {
  for (int i = 0; i < kBufferKeys; ++i) held.add(keyboard, press('a', 0x1E));
  held.add(keyboard, press('b', 0x30));                                   // held
  held.add(keyboard, flags_event(KeyEventKind::kPress, kShiftLeft));      // left Shift down
  held.add(keyboard, press('C', 0x2E, kShiftLeft));
  held.add(keyboard, flags_event(KeyEventKind::kRelease, 0));             // left Shift up
  DecodedKey ctrl_c = press(0x03, 0x2E, kShiftCtrl);
  ctrl_c.break_vector = kVectorCtrlC;
  held.add(keyboard, ctrl_c);
  EXPECT_EQ(keyboard.shift_flags() & kHeldShiftFlags, 0);
  EXPECT_EQ(keyboard.take_break(), 0);

  struct Step { char key; uint8_t flags_after; uint8_t break_after; };
  // Each step: the program takes one key, the held ones move up.
  constexpr Step kSteps[] = {
      {'a', kShiftLeft, 0},   // 'b' and the Shift press come in
      {'a', 0, 0},            // 'C' and the Shift release
      {'a', kShiftCtrl, kVectorCtrlC},
  };
  for (const Step& step : kSteps) {
    ASSERT_EQ(keyboard.pop()->character, step.key);
    held.hand_on(keyboard);
    EXPECT_EQ(keyboard.shift_flags() & kHeldShiftFlags, step.flags_after) << "after " << &step - kSteps;
    EXPECT_EQ(keyboard.take_break(), step.break_after) << "after " << &step - kSteps;
  }
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(take_all(), std::string(kBufferKeys - 3, 'a') + "bC\x03");
}

}  // namespace
}  // namespace korvanta
