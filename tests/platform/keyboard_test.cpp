#include "platform/bios/keyboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/machine/monotonic_clock.h"
#include "platform/pc_constants.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

using namespace std::chrono_literals;

int exit_status(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A program on the machine's real clock waiting for a key as the BIOS
// read does: polls, and sleeps between ticks once the free polls are used.
// Gives up after `limit_ns` of host time.
std::optional<KeyStroke> wait_for_a_key(Machine& machine, int64_t limit_ns) {
  Keyboard keyboard(machine);
  KeyPollThrottle throttle(machine);
  const int64_t give_up = monotonic_ns() + limit_ns;
  while (monotonic_ns() < give_up) {
    if (auto key = keyboard.pop()) return key;
    throttle.on_empty_poll();
  }
  return std::nullopt;
}

// A child program that attaches to the session's machine and waits for a
// key that never comes.
pid_t start_key_waiter(int descriptor) {
  return start_session_child(descriptor, [](Machine& machine) { wait_for_a_key(machine, 60'000'000'000); });
}

// A child program killed while it sleeps in its key wait, by any signal,
// leaves the keyboard to its parent as it was: the next keys arrive, each
// waking the parent's wait, and so does a break key.
TEST(Keyboard, AChildKilledInItsKeyWaitLeavesTheKeysToTheParent) {
  auto machine = make_test_machine(MachineSettings{}, ClockMode::real);
  const SharedSignal& signal = machine->state().keyboard.changed;
  for (int kill_signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(kill_signal);
    const uint32_t sleeping_before = signal.waiters.load();
    pid_t child = start_key_waiter(machine->descriptor());
    ASSERT_GT(child, 0);
    while (signal.waiters.load() <= sleeping_before) std::this_thread::sleep_for(1ms);
    kill(child, kill_signal);
    ASSERT_EQ(exit_status(child), -kill_signal);

    const std::vector<KeyStroke> typed = {{'d', 0x20}, {'\r', 0x1C}, {'x', 0x2D}};
    std::thread typist([&] {
      for (KeyStroke key : typed) {
        std::this_thread::sleep_for(30ms);
        Keyboard(*machine).push(key);
      }
    });
    for (KeyStroke expected : typed) {
      auto key = wait_for_a_key(*machine, 5'000'000'000);
      ASSERT_TRUE(key) << "no key reached the parent";
      EXPECT_EQ(key->word(), expected.word());
    }
    typist.join();

    std::thread breaker([&] {
      std::this_thread::sleep_for(30ms);
      Keyboard(*machine).post_break(kVectorCtrlC);
    });
    const int64_t start = monotonic_ns();
    Keyboard(*machine).wait_for_key(start + 5'000'000'000);
    EXPECT_LT(monotonic_ns() - start, 2'000'000'000) << "the break key did not wake the wait";
    breaker.join();
    EXPECT_EQ(Keyboard(*machine).take_break(), kVectorCtrlC);
  }
}

TEST(Keyboard, AKeyWaitWithAKeyInTheBufferReturnsAtOnce) {
  auto machine = make_test_machine(MachineSettings{}, ClockMode::real);
  Keyboard keyboard(*machine);
  keyboard.push({'a', 0x1E});
  const int64_t start = monotonic_ns();
  keyboard.wait_for_key(start + 5'000'000'000);
  EXPECT_LT(monotonic_ns() - start, 1'000'000'000);
}

KeyStroke letter(char c) { return KeyStroke{static_cast<uint8_t>(c), static_cast<uint8_t>(0x10 + (c & 0x0F))}; }

std::vector<uint16_t> words_of(const std::string& letters) {
  std::vector<uint16_t> words;
  for (char c : letters) words.push_back(letter(c).word());
  return words;
}

// The PC's buffer takes 15 keys. The host's keys beyond them wait, in
// order with the modifier events between them, and move in as the
// program takes keys: p is typed, then Ctrl goes down, Ctrl+Q, Ctrl up, r.
TEST(Keyboard, KeysBeyondAFullBufferWaitInOrderWithTheirModifiers) {
  auto machine = make_test_machine();
  Keyboard keyboard(*machine);
  for (char c : std::string("abcdefghijklmno")) ASSERT_TRUE(keyboard.type({letter(c), 0}));
  EXPECT_FALSE(keyboard.push(letter('x'))) << "the buffer holds 15 keys";
  const KeyStroke ctrl_q{0x11, 0x10};
  for (const HostKeyEvent& event :
       {HostKeyEvent{letter('p'), 0}, HostKeyEvent{std::nullopt, kShiftCtrl}, HostKeyEvent{ctrl_q, kShiftCtrl},
        HostKeyEvent{std::nullopt, 0}, HostKeyEvent{letter('r'), 0}}) {
    ASSERT_TRUE(keyboard.type(event));
  }
  EXPECT_EQ(keyboard.shift_flags(), 0) << "Ctrl went down after p, which waits";

  struct Take {
    uint16_t word;
    uint8_t flags_after;
  };
  const Take kTakes[] = {{letter('a').word(), kShiftCtrl},  // p moved in, then Ctrl went down
                         {letter('b').word(), 0},           // Ctrl+Q moved in, then Ctrl came up
                         {letter('c').word(), 0}};          // r moved in
  for (const Take& take : kTakes) {
    auto key = keyboard.pop();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->word(), take.word);
    EXPECT_EQ(keyboard.shift_flags(), take.flags_after) << "after " << std::hex << take.word;
  }
  std::vector<uint16_t> rest;
  while (auto key = keyboard.pop()) rest.push_back(key->word());
  std::vector<uint16_t> expected = words_of("defghijklmnop");
  expected.push_back(ctrl_q.word());
  expected.push_back(letter('r').word());
  EXPECT_EQ(rest, expected);
}

// A flush discards what the buffer holds; the keys that waited come after
// it, as keys typed later. Shift flags set around it stay as they are.
TEST(Keyboard, AFlushDiscardsTheBufferAndTheWaitingKeysComeAfterIt) {
  auto machine = make_test_machine();
  Keyboard keyboard(*machine);
  keyboard.set_shift_flags(0x20);  // Num Lock is the keyboard's own, not a key event's
  for (char c : std::string("abcdefghijklmnoPQR")) ASSERT_TRUE(keyboard.type({letter(c), 0}));
  keyboard.flush();
  std::vector<uint16_t> taken;
  while (auto key = keyboard.pop()) taken.push_back(key->word());
  EXPECT_EQ(taken, words_of("PQR"));
  EXPECT_EQ(keyboard.shift_flags(), 0x20);
}

// A paste far longer than the buffer, read while it is typed, wraps the
// ring of waiting keys many times and keeps its order; beyond the room
// for waiting keys an event is dropped, as a full PC buffer drops a key.
TEST(Keyboard, ALongPasteKeepsItsOrderAndOnlyAFullWaitingRoomDropsAKey) {
  auto machine = make_test_machine();
  Keyboard keyboard(*machine);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const int typed = 3 * static_cast<int>(kWaitingKeyCapacity);
  int read = 0;
  for (int i = 0; i < typed; ++i) {
    ASSERT_TRUE(keyboard.type({letter(letters[i % 26]), 0})) << i;
    if (i >= 100) {
      auto key = keyboard.pop();
      ASSERT_TRUE(key);
      ASSERT_EQ(key->word(), letter(letters[read % 26]).word()) << read;
      ++read;
    }
  }
  while (keyboard.type({letter('z'), 0})) {
  }
  EXPECT_EQ(keyboard.waiting_keys(), kWaitingKeyCapacity);
  for (; read < typed; ++read) ASSERT_EQ(keyboard.pop()->word(), letter(letters[read % 26]).word()) << read;
}

// The program in a child process takes the keys while the frontend types
// a burst of 500 as fast as it can: none is lost or late, whichever side
// meets the full buffer.
TEST(Keyboard, AProgramInAnotherProcessGetsEveryKeyOfABurst) {
  auto machine = make_test_machine(MachineSettings{}, ClockMode::real);
  constexpr int kBurst = 500;
  pid_t child = start_session_child(machine->descriptor(), [](Machine& attached) {
    for (int i = 0; i < kBurst; ++i) {
      auto key = wait_for_a_key(attached, 10'000'000'000);
      if (!key || key->word() != letter("abcdefghij"[i % 10]).word()) _exit(20);
    }
  });
  ASSERT_GT(child, 0);
  Keyboard keyboard(*machine);
  for (int i = 0; i < kBurst; ++i) ASSERT_TRUE(keyboard.type({letter("abcdefghij"[i % 10]), 0}));
  EXPECT_EQ(exit_status(child), 0) << "20: a key was lost, came out of order or never came";
}

}  // namespace
}  // namespace korvanta
