#include "frontends/keys/key_delivery.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "frontends/attached_frontend.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct DeliveryFixture : ::testing::Test {
  void SetUp() override { machine = make_test_machine(); }

  // Decodes `bytes` and delivers every event.
  void type(const std::string& bytes, ModifierSource source) {
    StringByteSource input(bytes);
    KeyDecoder decoder(input);
    Keyboard keyboard(*machine);
    // The decoder may hold bytes it has read but not yet turned into a key, so the end of the
    // input alone does not end the loop.
    while (!input.at_end() || decoder.has_buffered_bytes()) {
      if (auto key = decoder.next(0)) deliver_key(keyboard, *key, source);
    }
  }
  // Pops the keys as it reads them, so a second call returns just what was typed since.
  std::vector<uint16_t> buffered() {
    std::vector<uint16_t> words;
    Keyboard keyboard(*machine);
    while (auto key = keyboard.pop()) words.push_back(key->word());
    return words;
  }

  std::unique_ptr<Machine> machine;
};

TEST_F(DeliveryFixture, CtrlCIsStoredAndPostedToItsVector) {
  Keyboard keyboard(*machine);
  keyboard.set_shift_flags(0x20);  // Num Lock stays as it is
  type("\x03", ModifierSource::kKeyEvents);
  EXPECT_EQ(buffered(), std::vector<uint16_t>{0x2E03});
  EXPECT_EQ(keyboard.take_break(), kVectorCtrlC);
  EXPECT_EQ(keyboard.shift_flags(), 0x20 | kShiftCtrl);
  type("a", ModifierSource::kKeyEvents);
  EXPECT_EQ(keyboard.shift_flags(), 0x20) << "the next key came without Ctrl";
}

TEST_F(DeliveryFixture, KittyModifierEventsHoldCtrlUntilItsRelease) {
  Keyboard keyboard(*machine);
  type("\x1b[57442u", ModifierSource::kKittyEvents);  // left Ctrl down
  EXPECT_EQ(keyboard.shift_flags(), kShiftCtrl);
  EXPECT_TRUE(buffered().empty()) << "a modifier alone stores no key";
  type("\x1b[97;5u\x1b[97;5:3u", ModifierSource::kKittyEvents);  // Ctrl+a down and up
  EXPECT_EQ(buffered(), std::vector<uint16_t>{0x1E01}) << "the release stores nothing";
  EXPECT_EQ(keyboard.shift_flags(), kShiftCtrl);
  type("\x1b[57442;5:3u", ModifierSource::kKittyEvents);  // left Ctrl up
  EXPECT_EQ(keyboard.shift_flags(), 0);
}

// A burst longer than the BIOS buffer, typed while the program reads
// nothing: all of it arrives, in order, once the program reads.
TEST_F(DeliveryFixture, ABurstLongerThanTheBufferArrivesWhole) {
  const std::string line = "ECHO abcdefghijklmnopqrstuvwxyz0123456789\r";
  type(line, ModifierSource::kKeyEvents);
  std::string read;
  for (uint16_t word : buffered()) read += static_cast<char>(word & 0xFF);
  EXPECT_EQ(read, line);

  // Kitty events, each key with its release and Ctrl with its own press
  // and release: ten rounds of Ctrl+A and b.
  std::string rounds;
  for (int i = 0; i < 10; ++i) rounds += "\x1b[57442u\x1b[97;5u\x1b[97;5:3u\x1b[57442;5:3u\x1b[98u\x1b[98;1:3u";
  type(rounds, ModifierSource::kKittyEvents);
  std::vector<uint16_t> expected;
  for (int i = 0; i < 10; ++i) expected.insert(expected.end(), {0x1E01, 0x3062});
  EXPECT_EQ(buffered(), expected);
  EXPECT_EQ(Keyboard(*machine).shift_flags(), 0) << "Ctrl's last release came last";
}

// A modifier's press and release wait behind the key before them, so the
// flags change when the program can have read that key; a break key waits
// its turn too, its vector posted when its word goes into the buffer.
TEST_F(DeliveryFixture, ShiftFlagsAndBreakKeysWaitTheirTurn) {
  auto press = [](uint8_t character, uint8_t scan_code, uint8_t shift_flags = 0) {
    return DecodedKey{.key = {character, scan_code}, .shift_flags = shift_flags};
  };
  auto flags_event = [](KeyEventKind kind, uint8_t shift_flags) {
    return DecodedKey{.kind = kind, .modifier_only = true, .shift_flags = shift_flags};
  };
  Keyboard keyboard(*machine);
  auto deliver = [&](const DecodedKey& key) { deliver_key(keyboard, key, ModifierSource::kKittyEvents); };
  for (int i = 0; i < 15; ++i) deliver(press('a', 0x1E));
  deliver(press('b', 0x30));                               // waits
  deliver(flags_event(KeyEventKind::kPress, kShiftLeft));  // left Shift down
  deliver(press('C', 0x2E, kShiftLeft));
  deliver(flags_event(KeyEventKind::kRelease, 0));  // left Shift up
  DecodedKey ctrl_c = press(0x03, 0x2E, kShiftCtrl);
  ctrl_c.break_vector = kVectorCtrlC;
  deliver(ctrl_c);
  EXPECT_EQ(keyboard.shift_flags() & kHeldShiftFlags, 0);
  EXPECT_EQ(keyboard.take_break(), 0);

  struct Step {
    char key;
    uint8_t flags_after;
    uint8_t break_after;
  };
  // Each step: the program takes one key, the waiting ones move up.
  constexpr Step kSteps[] = {
      {'a', kShiftLeft, 0},  // 'b' and the Shift press come in
      {'a', 0, 0},           // 'C' and the Shift release
      {'a', kShiftCtrl, kVectorCtrlC},
  };
  for (const Step& step : kSteps) {
    ASSERT_EQ(keyboard.pop()->character, step.key);
    EXPECT_EQ(keyboard.shift_flags() & kHeldShiftFlags, step.flags_after) << "after " << &step - kSteps;
    EXPECT_EQ(keyboard.take_break(), step.break_after) << "after " << &step - kSteps;
  }
  EXPECT_EQ(keyboard.waiting_keys(), 0u);
  std::string rest;
  for (uint16_t word : buffered()) rest += static_cast<char>(word & 0xFF);
  EXPECT_EQ(rest, std::string(15 - 3, 'a') + "bC\x03");
}

TEST_F(DeliveryFixture, TheLinuxConsoleTellsTheModifiersItself) {
  Keyboard keyboard(*machine);
  keyboard.set_shift_flags(kShiftAlt);
  type("\x03", ModifierSource::kLinuxConsole);
  EXPECT_EQ(keyboard.shift_flags(), kShiftAlt);
  EXPECT_EQ(buffered(), std::vector<uint16_t>{0x2E03});

  struct Case {
    uint8_t state;
    uint8_t flags;
  };
  constexpr Case kStates[] = {{0x00, 0},          {0x01, kShiftLeft}, {0x11, kShiftLeft}, {0x21, kShiftRight},
                              {0x04, kShiftCtrl}, {0x08, kShiftAlt},  {0x44, kShiftCtrl}, {0x02, 0}};
  for (const Case& item : kStates) {
    EXPECT_EQ(shift_flags_from_linux_state(item.state), item.flags) << int{item.state};
  }
}

TEST_F(DeliveryFixture, AnAttachedProgramWaitsOnlyWhileTheLeadingProcessLives) {
  AttachedFrontend frontend;
  SessionState& session = machine->state().session;
  session.owner_pid = static_cast<int32_t>(getpid());
  EXPECT_TRUE(frontend.on_empty_poll(*machine));
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  // Until it is waited for, an ended child remains as a zombie and its process number still
  // exists.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  session.owner_pid = static_cast<int32_t>(gone);
  EXPECT_FALSE(frontend.on_empty_poll(*machine)) << "no key can come any more";
  // A living owner again, so that the ended input alone is the reason for the refusal.
  session.owner_pid = static_cast<int32_t>(getpid());
  session.input_ended.store(1);
  EXPECT_FALSE(frontend.on_empty_poll(*machine));
}

}  // namespace
}  // namespace korvanta
