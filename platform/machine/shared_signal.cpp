#include "platform/machine/shared_signal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/machine/monotonic_clock.h"

namespace korvanta {
namespace {

// The futex word is the counter itself. The mapping is shared between
// processes, so the calls use the shared (not the private) futex form.
uint32_t* futex_word(SharedSignal& signal) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
  return reinterpret_cast<uint32_t*>(&signal.sequence);
}

}  // namespace

void raise_shared_signal(SharedSignal& signal) {
  signal.sequence.fetch_add(1, std::memory_order_acq_rel);
  if (signal.waiters.load(std::memory_order_acquire) == 0) return;
  syscall(SYS_futex, futex_word(signal), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool wait_shared_signal(SharedSignal& signal, uint32_t seen, int64_t deadline_host_ns) {
  signal.waiters.fetch_add(1, std::memory_order_acq_rel);
  bool moved = false;
  for (;;) {
    if (signal.sequence.load(std::memory_order_acquire) != seen) {
      moved = true;
      break;
    }
    timespec deadline{};
    timespec* until = nullptr;
    if (deadline_host_ns >= 0) {
      if (monotonic_ns() >= deadline_host_ns) break;
      deadline.tv_sec = deadline_host_ns / 1'000'000'000;
      deadline.tv_nsec = deadline_host_ns % 1'000'000'000;
      until = &deadline;
    }
    // The kernel compares the word with `seen` before it sleeps, so a raise
    // between the load above and this call is not lost.
    long result =
        syscall(SYS_futex, futex_word(signal), FUTEX_WAIT_BITSET, seen, until, nullptr, FUTEX_BITSET_MATCH_ANY);
    if (result != 0 && errno == EINTR) {
      moved = signal.sequence.load(std::memory_order_acquire) != seen;
      break;
    }
  }
  signal.waiters.fetch_sub(1, std::memory_order_acq_rel);
  return moved;
}

}  // namespace korvanta
