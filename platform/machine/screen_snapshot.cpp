#include "platform/machine/screen_snapshot.h"

#include <sched.h>
#include <time.h>

#include <atomic>
#include <cstddef>

#include "platform/machine/machine_changes.h"
#include "platform/machine/monotonic_clock.h"

namespace korvanta {
namespace {

// How long a reader waits for a write in progress before it takes the
// screen as it is: far longer than any one operation of a program, or than
// a busy host keeps a writer off the processor, so only a writer that was
// killed (or stopped) gets there.
constexpr int64_t kWriteGraceNs = 100'000'000;
constexpr long kRetryPauseNs = 20'000;
// Copies that overlap a write are taken again at once this often before the
// reader pauses between tries (a picture decoder writes without pause).
constexpr int kQuickRetries = 4;

// The copy may overlap a write of the program by design: the count says
// afterwards whether it has to be taken again. It reads through volatile so
// that the compiler makes no library copy of it, which a thread sanitizer
// would watch as an ordinary read.
__attribute__((no_sanitize("thread"))) void copy_racing(void* to, const void* from, size_t bytes) {
  auto* out = static_cast<uint8_t*>(to);
  auto* in = static_cast<const volatile uint8_t*>(from);
  size_t i = 0;
  if (reinterpret_cast<uintptr_t>(in) % 8 == reinterpret_cast<uintptr_t>(out) % 8) {
    for (; i < bytes && reinterpret_cast<uintptr_t>(in + i) % 8 != 0; ++i) out[i] = in[i];
    for (; i + 8 <= bytes; i += 8) {
      *reinterpret_cast<uint64_t*>(out + i) = *reinterpret_cast<const volatile uint64_t*>(in + i);
    }
  }
  for (; i < bytes; ++i) out[i] = in[i];
}

// The first tries only give the writer the processor; later ones sleep.
void pause_briefly(int attempt) {
  if (attempt < kQuickRetries * 4) {
    sched_yield();
    return;
  }
  timespec pause{0, kRetryPauseNs};
  nanosleep(&pause, nullptr);
}

void copy_screen(const MachineState& state, ScreenSnapshot& snapshot) {
  const uint8_t* bda = state.memory + kBiosDataArray;
  uint8_t mode = 0;
  uint8_t cursor[2];
  uint8_t shape[2];
  copy_racing(&mode, bda + kBdaVideoMode, 1);
  copy_racing(cursor, bda + kBdaCursorPosition, 2);
  copy_racing(shape, bda + kBdaCursorShape, 2);
  snapshot.mode = static_cast<uint8_t>(mode & ~kVideoModeKeepMemory);
  snapshot.cursor = {cursor[1], cursor[0]};
  snapshot.cursor_shape = static_cast<uint16_t>(shape[0] | shape[1] << 8);
  const uint16_t segment = snapshot.mode == kVideoModeTextMono ? kSegmentTextMono : kSegmentTextColour;
  copy_racing(snapshot.text.data(), state.memory + Machine::linear(segment, 0), snapshot.text.size());
  const VgaState& vga = state.vga;
  copy_racing(snapshot.vga.colour_table, vga.colour_table, sizeof vga.colour_table);
  copy_racing(snapshot.vga.attribute_palette, vga.attribute_palette, sizeof vga.attribute_palette);
  copy_racing(&snapshot.vga.border, &vga.border, 1);
  if (snapshot.mode == kVideoModeVga640x480) copy_racing(snapshot.vga.planes, vga.planes, sizeof vga.planes);
}

}  // namespace

void ScreenReader::take(const Machine& machine, ScreenSnapshot& snapshot) {
  const std::atomic<uint32_t>& count = machine.state().screen_writes;
  const int64_t give_up = monotonic_ns() + kWriteGraceNs;
  for (int attempt = 0;; ++attempt) {
    const uint32_t before = count.load(std::memory_order_acquire);
    const bool late = monotonic_ns() >= give_up;
    if ((before & 1) != 0 && before != abandoned_ && !late) {
      pause_briefly(attempt);
      continue;
    }
    // Read before the copy, so a change after it is seen as a change.
    snapshot.change_sequence = machine_change_sequence(machine);
    copy_screen(machine.state(), snapshot);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (count.load(std::memory_order_relaxed) == before) {
      snapshot.screen_writes = before;
      if ((before & 1) != 0) abandoned_ = before;
      return;
    }
    if (late) {
      // A writer that never pauses: the screen as it is now, which no
      // count describes.
      snapshot.screen_writes = before - 1;
      return;
    }
    if (attempt >= kQuickRetries) pause_briefly(attempt);
  }
}

}  // namespace korvanta
