/*
 * Checks how KeyInput turns the keystrokes of the BIOS buffer into the text a program polls for.
 * read_key takes a waiting key from the buffer first and turns to the frontend when there is none;
 * with no key from either it returns an empty text. When empty polls keep coming they also move
 * the clock on, which lets a tune play out under a program's wait loop. The end of a key script
 * leaves read_key as a SessionEnded exception.
 */
#include "console/key_input.h"

#include <gtest/gtest.h>

#include <deque>

#include "console/sound.h"
#include "platform/bios/tone_queue.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"
#include "platform/machine/session_end.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class KeyInputTest : public ::testing::Test {
 protected:
  TestMachine machine_;
};

TEST_F(KeyInputTest, EmptyBufferGivesAnEmptyTextAtOnce) {
  KeyInput keys(*machine_);
  EXPECT_EQ(keys.read_key(), "");
  EXPECT_EQ(Clock(*machine_).pit_ticks(), 0u) << "a single empty poll must not wait";
}

struct KeyCase {
  const char* name;
  KeyStroke stroke;
  std::string text;
};

TEST_F(KeyInputTest, KeysAsTheBiosStoresThem) {
  using namespace std::string_literals;
  // An extended key becomes two characters, NUL and the scan code, and the E0h of a grey key gives
  // the same NUL. E0h with scan code 0 is a typed character and stays one. The s suffix keeps the
  // NULs, where a plain literal would end at the first.
  const KeyCase cases[] = {
      {"x", {'x', 0x2D}, "x"},
      {"X", {'X', 0x2D}, "X"},
      {"Enter", {13, kScanEnter}, "\r"},
      {"Escape", {27, kScanEscape}, "\x1B"},
      {"F1", {0, kScanF1}, "\0\x3B"s},
      {"Alt+X", {0, 0x2D}, "\0\x2D"s},
      {"grey Up", {0xE0, kScanUp}, "\0\x48"s},
      {"grey Delete", {0xE0, kScanDelete}, "\0\x53"s},
      {"character E0h typed with Alt+224", {0xE0, 0}, "\xE0"},
      {"\x84 (a umlaut)", {0x84, 0x28}, "\x84"},
      {"Ctrl-Break", {0, kScanCtrlBreak}, "\0\0"s},
  };
  KeyInput keys(*machine_);
  Keyboard keyboard(*machine_);
  for (const KeyCase& c : cases) {
    ASSERT_TRUE(keyboard.push(c.stroke)) << c.name;
    EXPECT_EQ(keys.read_key(), c.text) << c.name;
    // Nothing may be left over: both characters of an extended key have to come in the one read.
    EXPECT_EQ(keys.read_key(), "") << "after " << c.name;
  }
}

TEST_F(KeyInputTest, KeysComeInTheOrderTypedAndFlushDropsThemAll) {
  KeyInput keys(*machine_);
  Keyboard keyboard(*machine_);
  keyboard.push({'a', 0x1E});
  keyboard.push({'b', 0x30});
  EXPECT_EQ(keys.read_key(), "a");
  keyboard.push({0, kScanF1});
  keyboard.push({'c', 0x2E});
  keys.flush_keys();
  EXPECT_EQ(keys.read_key(), "");
  // A key pushed after the flush shows that the buffer still works and holds nothing older.
  keyboard.push({'d', 0x20});
  EXPECT_EQ(keys.read_key(), "d");
}

TEST_F(KeyInputTest, ModifierHeldMeansCtrlOrAlt) {
  struct FlagCase {
    uint8_t flags;
    bool held;
  };
  // F3h has all bits set but Ctrl (4) and Alt (8), and adding Ctrl gives F7h. The other shift,
  // lock and toggle bits must not count.
  const FlagCase cases[] = {
      {0x00, false},      {kShiftRight, false}, {kShiftLeft, false},
      {kShiftCtrl, true}, {kShiftAlt, true},    {kShiftCtrl | kShiftAlt, true},
      {0x10, false},      {0x20, false},        {0x40, false},
      {0x80, false},      {0xF3, false},        {0xF7, true},
  };
  KeyInput keys(*machine_);
  for (const FlagCase& c : cases) {
    Keyboard(*machine_).set_shift_flags(c.flags);
    EXPECT_EQ(keys.modifier_held(), c.held) << "shift flags " << int{c.flags};
    // Asking for the modifiers must leave the BIOS flags byte as it was.
    EXPECT_EQ(machine_->bda8(kBdaShiftFlags), c.flags);
  }
}

TEST_F(KeyInputTest, TheFrontendHandsOverAKeyWhenTheBufferIsEmpty) {
  ScriptedFrontend frontend;
  frontend.keys = {KeyStroke{'j', 0x24}, KeyStroke{0, kScanF1}};
  machine_->set_frontend(&frontend);
  KeyInput keys(*machine_);
  Keyboard(*machine_).push({'a', 0x1E});
  EXPECT_EQ(keys.read_key(), "a");
  EXPECT_EQ(frontend.empty_polls, 0) << "a waiting key is read before the frontend is asked";
  EXPECT_EQ(keys.read_key(), "j");
  EXPECT_EQ(keys.read_key(), std::string("\0\x3B", 2));
  // Two reads found the buffer empty, and each asked the frontend once.
  EXPECT_EQ(frontend.empty_polls, 2);
}

TEST_F(KeyInputTest, EndOfTheKeyScriptEndsTheSession) {
  ScriptedFrontend frontend;
  frontend.keys = {KeyStroke{'y', 0x15}};
  machine_->set_frontend(&frontend);
  KeyInput keys(*machine_);
  EXPECT_EQ(keys.read_key(), "y");
  // This read finds the buffer and the script both empty. It has to throw, since an empty text
  // would keep a polling program waiting for ever.
  try {
    keys.read_key();
    FAIL() << "read_key returned after the input ended";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.exit_status, kExitInputEnded);
    EXPECT_FALSE(ended.reason.empty());
    EXPECT_EQ(ended.reason.find('\n'), std::string::npos) << "one plain line";
  }
}

TEST_F(KeyInputTest, AKeyWaitLetsABackgroundTunePlayOut) {
  // A frontend that has no key yet but may have one later, as a person at
  // a terminal: the program's poll loop must let the clock run.
  ScriptedFrontend frontend;
  frontend.endless = true;
  machine_->set_frontend(&frontend);
  KeyInput keys(*machine_);
  Sound sound(*machine_);
  sound.play_tune("MBT120L64CDEFGAB");
  ToneQueue tones(*machine_);
  int polls = 0;
  // The poll limit ends the loop even if the clock never moves and the queue stays full.
  while (tones.size() > 0 && polls < 100000) {
    EXPECT_EQ(keys.read_key(), "");
    ++polls;
  }
  EXPECT_EQ(tones.size(), 0u) << "still queued after " << polls << " empty polls";
  // Divisor 0 means a silent speaker, so the last tone has ended and not merely left the queue.
  EXPECT_EQ(tones.speaker_divisor(), 0);
}

TEST(KeyInputRealClock, AnIdleKeyWaitSleepsToTheNextTickEvenWithABreakPending) {
  auto machine = make_test_machine();
  KeyInput keys(*machine);
  Clock clock(*machine);
  // A Ctrl-C nobody has taken yet must not keep waking the wait.
  Keyboard(*machine).post_break(kVectorCtrlC);
  uint64_t tick = clock.bios_ticks();
  // Two ticks' worth of free empty polls and two more, so the loop runs past the allowance and has
  // to reach a poll that sleeps.
  for (int poll = 0; poll < 2 * KeyPollThrottle::kFreeEmptyPollsPerTick + 2; ++poll) {
    EXPECT_EQ(keys.read_key(), "");
  }
  EXPECT_GT(clock.bios_ticks(), tick) << "the empty polls never slept";
}

}  // namespace
}  // namespace korvanta
