/*
 * Checks that a KeyBacklog holds the keys a full keyboard buffer has no room for and passes them
 * on in the order typed, with shift changes kept in their place among them. Each test delivers a
 * batch of events to a Keyboard; the first two then pop keys and call drain, which moves waiting
 * events into the room made. A break key is the exception: it takes effect at once and leaves the
 * backlog empty.
 */
#include "frontends/web/key_backlog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc_constants.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// The PC's buffer has 16 words, one always free.
constexpr int kBufferKeys = 15;

// Every key gets the same scan code, 0x1E, because the tests tell keys apart by their character.
DecodedKey press(char character, uint8_t shift_flags = 0) {
  DecodedKey key;
  key.key = {static_cast<uint8_t>(character), 0x1E};
  key.shift_flags = shift_flags;
  return key;
}

DecodedKey shift(bool down) {
  DecodedKey key;
  key.modifier_only = true;
  key.kind = down ? KeyEventKind::kPress : KeyEventKind::kRelease;
  key.shift_flags = down ? kShiftLeft : 0;
  return key;
}

// What the buffer holds, taken out.
std::string take_all(Keyboard& keyboard) {
  std::string text;
  for (auto key = keyboard.pop(); key; key = keyboard.pop()) text.push_back(static_cast<char>(key->character));
  return text;
}

// What a program that takes one key after another gets.
std::string typed(Keyboard& keyboard, KeyBacklog& backlog) {
  std::string text;
  for (auto key = keyboard.pop(); key; key = keyboard.pop()) {
    text.push_back(static_cast<char>(key->character));
    // Refills the word just freed before the loop pops again; without this the loop would stop
    // once the buffer's first contents were used up.
    backlog.drain(keyboard);
  }
  return text;
}

struct KeyBacklogTest : ::testing::Test {
  std::unique_ptr<Machine> machine = make_test_machine();
  // Built from *machine, so it must stay declared after it: members are initialized in the order
  // of declaration.
  Keyboard keyboard{*machine};
  KeyBacklog backlog;
};

TEST_F(KeyBacklogTest, KeysTheFullBufferCannotTakeWaitAndFollowInOrder) {
  // 41 keys: 15 fill the buffer and 26 wait. After take_all the first drain has room for 15 of
  // those, and typed() brings in the last 11 one by one.
  const std::string burst = "ECHO abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<DecodedKey> events;
  for (char c : burst) events.push_back(press(c));
  backlog.deliver(keyboard, events);
  EXPECT_FALSE(backlog.empty());
  // The program still sees a buffer of 15 keys.
  EXPECT_EQ(take_all(keyboard), burst.substr(0, kBufferKeys));
  backlog.drain(keyboard);
  EXPECT_EQ(typed(keyboard, backlog), burst.substr(kBufferKeys));
  EXPECT_TRUE(backlog.empty());
}

TEST_F(KeyBacklogTest, AShiftTypedAfterAWaitingKeyChangesTheFlagsOnlyInItsTurn) {
  // These 15 keys fill the buffer, so 'y' is the first event to wait and the three after it must
  // queue behind it, even the Shift changes, which need no room.
  std::vector<DecodedKey> events(kBufferKeys, press('x'));
  events.push_back(press('y'));
  events.push_back(shift(true));
  events.push_back(press('A', kShiftLeft));
  events.push_back(shift(false));
  backlog.deliver(keyboard, events);
  EXPECT_EQ(keyboard.shift_flags() & kShiftLeft, 0) << "Shift went down before the key typed ahead of it";
  keyboard.pop();
  backlog.drain(keyboard);   // 'y' goes in, then Shift; 'A' waits for room
  EXPECT_EQ(keyboard.shift_flags() & kShiftLeft, kShiftLeft);
  EXPECT_FALSE(backlog.empty());
  keyboard.pop();
  backlog.drain(keyboard);   // 'A', and Shift let go
  EXPECT_EQ(keyboard.shift_flags() & kShiftLeft, 0);
  EXPECT_TRUE(backlog.empty());
  // Two of the 15 'x' keys were popped above, so 13 are left in front of 'y' and 'A'.
  EXPECT_EQ(take_all(keyboard), std::string(kBufferKeys - 2, 'x') + "yA");
}

TEST_F(KeyBacklogTest, ABreakKeyGoesAtOnceAndTheWaitingKeysWithIt) {
  // 15 of these fill the buffer and 10 wait, so Ctrl+C arrives behind a backlog that is not empty.
  std::vector<DecodedKey> events(kBufferKeys + 10, press('x'));
  DecodedKey ctrl_c;
  ctrl_c.key = {0x03, 0x2E};
  ctrl_c.ctrl = true;
  ctrl_c.break_vector = kVectorCtrlC;
  events.push_back(ctrl_c);
  backlog.deliver(keyboard, events);
  EXPECT_TRUE(backlog.empty());
  EXPECT_EQ(keyboard.take_break(), kVectorCtrlC);
}

}  // namespace
}  // namespace korvanta
