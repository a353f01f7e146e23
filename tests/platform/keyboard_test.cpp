#include "platform/keyboard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/monotonic_clock.h"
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

}  // namespace
}  // namespace korvanta
