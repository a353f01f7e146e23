#include "platform/machine/shared_lock.h"

#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace korvanta {
namespace {

// Tries before a thread sleeps: a section lasts well under a microsecond.
constexpr int kSpinsBeforeSleep = 100;
// How long a sleeper waits before it checks that the holder still lives;
// a holder is never that long in a section unless it is gone.
constexpr long kHolderCheckNs = 20'000'000;

// The thread id, asked of the kernel once per thread; a forked child is a
// new thread with the id of its own process, so fork forgets the answer.
thread_local int32_t cached_tid = 0;

void forget_tid_after_fork() { cached_tid = 0; }

int32_t own_tid() {
  static const bool registered = pthread_atfork(nullptr, nullptr, forget_tid_after_fork) == 0;
  (void)registered;
  if (cached_tid == 0) cached_tid = static_cast<int32_t>(syscall(SYS_gettid));
  return cached_tid;
}

uint32_t* futex_word(SharedLock& lock) {
  static_assert(sizeof(std::atomic<int32_t>) == sizeof(uint32_t));
  return reinterpret_cast<uint32_t*>(&lock.holder_tid);
}

bool try_take(SharedLock& lock, int32_t expected, int32_t tid) {
  return lock.holder_tid.compare_exchange_strong(expected, tid, std::memory_order_acquire, std::memory_order_relaxed);
}

// kill with signal 0 on a thread id asks whether that thread (of any
// process of the session) exists; EPERM still means it does.
bool thread_lives(int32_t tid) { return kill(tid, 0) == 0 || errno != ESRCH; }

}  // namespace

bool lock_shared(SharedLock& lock) {
  const int32_t tid = own_tid();
  for (int spin = 0; spin < kSpinsBeforeSleep; ++spin) {
    if (try_take(lock, 0, tid)) return false;
  }
  lock.sleepers.fetch_add(1, std::memory_order_seq_cst);
  bool recovered = false;
  for (;;) {
    const int32_t holder = lock.holder_tid.load(std::memory_order_relaxed);
    if (holder == 0) {
      if (try_take(lock, 0, tid)) break;
      continue;
    }
    timespec wait{0, kHolderCheckNs};
    const long result =
        syscall(SYS_futex, futex_word(lock), FUTEX_WAIT, static_cast<uint32_t>(holder), &wait, nullptr, 0);
    if (result != 0 && errno == ETIMEDOUT && !thread_lives(holder) && try_take(lock, holder, tid)) {
      recovered = true;
      break;
    }
  }
  lock.sleepers.fetch_sub(1, std::memory_order_acq_rel);
  return recovered;
}

void unlock_shared(SharedLock& lock) {
  // Both sides are full barriers: a sleeper counted itself before it read
  // the holder, so either it sees the lock free or it is seen here.
  lock.holder_tid.exchange(0, std::memory_order_seq_cst);
  if (lock.sleepers.load(std::memory_order_seq_cst) == 0) return;
  syscall(SYS_futex, futex_word(lock), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

}  // namespace korvanta
