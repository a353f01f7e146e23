#include "platform/machine/shared_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <new>
#include <thread>

namespace korvanta {
namespace {

// The lock and a counter it guards, in a mapping shared with forked
// children, as the machine's locks are.
struct Shared {
  SharedLock lock;
  uint64_t guarded;              // changed only with the lock held
  std::atomic<uint32_t> inside;  // a child that has the lock says so here
};

class SharedLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    shared_ = new (memory) Shared{};
  }
  void TearDown() override { munmap(shared_, sizeof(Shared)); }

  static int exit_status(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  Shared* shared_ = nullptr;
};

TEST_F(SharedLockTest, TwoProcessesNeverHoldItAtOnce) {
  constexpr int kRounds = 200'000;
  auto work = [this] {
    for (int i = 0; i < kRounds; ++i) {
      SharedLockGuard guard(shared_->lock);
      shared_->guarded = shared_->guarded + 1;
    }
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    work();
    _exit(0);
  }
  work();
  ASSERT_EQ(exit_status(child), 0);
  EXPECT_EQ(shared_->guarded, 2u * kRounds);
  EXPECT_EQ(shared_->lock.holder_tid.load(), 0);
}

// A process killed inside its section must not wedge the others: the next
// one takes the lock over and is told, every time.
TEST_F(SharedLockTest, AHolderKilledInsideItsSectionIsTakenOver) {
  for (int kill_signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
    SCOPED_TRACE(kill_signal);
    shared_->inside.store(0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
      signal(SIGSEGV, SIG_DFL);  // sanitizers catch it; here it must kill
      lock_shared(shared_->lock);
      shared_->inside.store(1);
      for (;;) pause();
    }
    while (shared_->inside.load() == 0) std::this_thread::yield();
    kill(holder, kill_signal);
    EXPECT_EQ(exit_status(holder), -kill_signal);

    SharedLockGuard guard(shared_->lock);
    EXPECT_TRUE(guard.recovered());
  }
  SharedLockGuard again(shared_->lock);
  EXPECT_FALSE(again.recovered()) << "a lock let go normally is no take-over";
}

TEST_F(SharedLockTest, ASleeperIsWokenWhenTheHolderLetsGo) {
  lock_shared(shared_->lock);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SharedLockGuard guard(shared_->lock);
    _exit(guard.recovered() ? 1 : 0);
  }
  while (shared_->lock.sleepers.load() == 0) std::this_thread::yield();
  unlock_shared(shared_->lock);
  EXPECT_EQ(exit_status(child), 0);
}

}  // namespace
}  // namespace korvanta
