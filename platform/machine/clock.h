// The machine's one clock: the PIT input at 1193182 Hz, from which the BIOS
// tick (18.2 Hz) and the sound clock (582.6 Hz) are divided. In real mode it
// follows the host's monotonic clock; in virtual mode it moves only when a
// program waits, so a long pause costs no wall time and is always the same.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

class Clock {
 public:
  explicit Clock(Machine& machine) : machine_(machine) {}

  uint64_t pit_ticks() const;
  uint64_t bios_ticks() const { return pit_ticks() / kPitTicksPerBiosTick; }
  uint64_t sound_ticks() const { return pit_ticks() / kPitTicksPerSoundTick; }
  bool is_virtual() const { return machine_.state().clock.mode == ClockMode::virtual_time; }

  // Waits until the clock reads at least `target`. Virtual time jumps there;
  // real time sleeps. Plays out the tone queue on the way.
  void wait_until_pit(uint64_t target);
  // Waits for the start of the next BIOS tick.
  void wait_next_bios_tick();

  // The host monotonic time in nanoseconds that corresponds to `pit` on a
  // real clock; used to sleep on condition variables.
  int64_t host_ns_for_pit(uint64_t pit) const;

  // Writes the current tick count into the BIOS data area (0040:006C), as
  // the timer interrupt keeps it, and returns it.
  uint32_t refresh_bios_tick_count();

 private:
  Machine& machine_;
};

}  // namespace korvanta
