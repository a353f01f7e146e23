// The machine's change signal: one counter in the shared mapping that every
// process of the session raises when it changes what a frontend shows or
// plays, so that a frontend sleeps until there is something to draw.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

// Marks the machine changed and wakes a frontend that sleeps on it. Cheap
// when nobody sleeps: one atomic add, no system call.
inline void mark_machine_changed(Machine& machine) { raise_shared_signal(machine.state().display_changes); }

// The current count; a frontend keeps the value it last drew.
inline uint32_t machine_change_sequence(const Machine& machine) {
  return shared_signal_sequence(machine.state().display_changes);
}

// Sleeps until the machine changed since `seen` or CLOCK_MONOTONIC reaches
// `deadline_host_ns` (negative: no limit). True when it changed.
inline bool wait_for_machine_change(Machine& machine, uint32_t seen, int64_t deadline_host_ns) {
  return wait_shared_signal(machine.state().display_changes, seen, deadline_host_ns);
}

}  // namespace korvanta
