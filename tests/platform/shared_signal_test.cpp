#include "platform/machine/shared_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <thread>

#include "platform/machine/monotonic_clock.h"

namespace korvanta {
namespace {

// The signal in a mapping shared with forked children, as the machine's is.
class SharedSignalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* memory = mmap(nullptr, sizeof(SharedSignal), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    signal_ = new (memory) SharedSignal{};
  }
  void TearDown() override { munmap(signal_, sizeof(SharedSignal)); }

  // A child that sleeps on the signal and exits 0 when it moved.
  pid_t start_waiter(int64_t timeout_ns) {
    uint32_t seen = shared_signal_sequence(*signal_);
    pid_t child = fork();
    if (child == 0) {
      // A sanitizer's own handler would turn a SEGV into an exit status.
      ::signal(SIGSEGV, SIG_DFL);
      _exit(wait_shared_signal(*signal_, seen, monotonic_ns() + timeout_ns) ? 0 : 1);
    }
    return child;
  }

  void wait_until_sleeping(uint32_t waiters) {
    while (signal_->waiters.load() < waiters) std::this_thread::yield();
  }

  static int exit_status(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  SharedSignal* signal_ = nullptr;
};

TEST_F(SharedSignalTest, ARaiseInOneProcessWakesASleeperInAnother) {
  pid_t child = start_waiter(30'000'000'000);
  wait_until_sleeping(1);
  raise_shared_signal(*signal_);
  EXPECT_EQ(exit_status(child), 0);
}

TEST_F(SharedSignalTest, TheDeadlineEndsTheWaitWithoutAChange) {
  uint32_t seen = shared_signal_sequence(*signal_);
  int64_t start = monotonic_ns();
  EXPECT_FALSE(wait_shared_signal(*signal_, seen, start + 20'000'000));
  EXPECT_GE(monotonic_ns() - start, 20'000'000);
  EXPECT_EQ(signal_->waiters.load(), 0u);
}

TEST_F(SharedSignalTest, AChangeBeforeTheWaitIsNotMissed) {
  uint32_t seen = shared_signal_sequence(*signal_);
  raise_shared_signal(*signal_);
  EXPECT_TRUE(wait_shared_signal(*signal_, seen, monotonic_ns() + 30'000'000'000));
}

// A waiter killed in its sleep must leave nothing that blocks the others.
TEST_F(SharedSignalTest, AKilledSleeperLeavesTheSignalWorking) {
  for (int kill_signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(kill_signal);
    uint32_t before = signal_->waiters.load();
    pid_t victim = start_waiter(30'000'000'000);
    wait_until_sleeping(before + 1);
    kill(victim, kill_signal);
    EXPECT_EQ(exit_status(victim), -kill_signal);

    pid_t survivor = start_waiter(30'000'000'000);
    wait_until_sleeping(before + 2);
    raise_shared_signal(*signal_);
    EXPECT_EQ(exit_status(survivor), 0);
  }
}

}  // namespace
}  // namespace korvanta
