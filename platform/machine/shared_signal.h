// A wake-up counter that lives in the shared mapping: any thread of any
// process of the session raises it, any other sleeps on it with a futex.
// It holds no lock, so a process that dies while it waits or raises leaves
// the signal as usable as before (at worst one wake-up too many).
#pragma once

#include <atomic>
#include <cstdint>

namespace korvanta {

struct SharedSignal {
  std::atomic<uint32_t> sequence;
  // Threads inside wait_shared_signal; a raise skips the wake-up call when
  // none sleeps. A waiter killed mid-wait leaves this too high, which only
  // costs the raisers a needless system call.
  std::atomic<uint32_t> waiters;
};

// The count to pass to wait_shared_signal: read it before looking at the
// state the signal guards, so a change after the look is never missed.
inline uint32_t shared_signal_sequence(const SharedSignal& signal) {
  return signal.sequence.load(std::memory_order_acquire);
}

// Counts one change and wakes every thread sleeping on the signal.
void raise_shared_signal(SharedSignal& signal);

// Sleeps until the count differs from `seen` or CLOCK_MONOTONIC reaches
// `deadline_host_ns` (a negative deadline waits without limit). Returns
// true when the count moved, false when the deadline passed first. A signal
// delivered to the thread ends the sleep early, as a spurious wake-up.
bool wait_shared_signal(SharedSignal& signal, uint32_t seen, int64_t deadline_host_ns);

}  // namespace korvanta
