#include "platform/bios/screen_write.h"

#include <atomic>

#include "platform/machine/machine_changes.h"

namespace korvanta {
namespace {

// Only the running program's thread writes the screen, so how deep its
// writes are nested is its own business.
thread_local int nesting = 0;

}  // namespace

ScreenWrite::ScreenWrite(Machine& machine) : machine_(machine) {
  if (nesting++ > 0) return;
  std::atomic<uint32_t>& count = machine_.state().screen_writes;
  const uint32_t before = count.load(std::memory_order_relaxed);
  // An odd count left by a writer that was killed mid-write stays odd: this
  // write finishes it.
  if ((before & 1) == 0) count.store(before + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

ScreenWrite::~ScreenWrite() {
  if (--nesting > 0) return;
  std::atomic<uint32_t>& count = machine_.state().screen_writes;
  count.store((count.load(std::memory_order_relaxed) | 1) + 1, std::memory_order_release);
  mark_machine_changed(machine_);
}

}  // namespace korvanta
