// The interrupts the programs' runtime takes over while a program runs: the
// divide error (00h), the keyboard (09h), the coprocessor error (75h) and
// DOS's critical error (24h). The vectors found at the take-over are kept
// in DOS's memory beside the runtime's handlers, so an image that a
// hand-over starts, or a program the command interpreter starts, finds them
// and gives back the very vectors the session began with.
#pragma once

#include <cstdint>

#include "platform/bios/registers.h"
#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr Machine::FarPointer kRuntimeDivideError{0x0070, 0x0480};
inline constexpr Machine::FarPointer kRuntimeKeyboardIrq{0x0070, 0x0490};
inline constexpr Machine::FarPointer kRuntimeCoprocessorError{0x0070, 0x04A0};
inline constexpr Machine::FarPointer kRuntimeCriticalError{0x0070, 0x04B0};
// Four far pointers (offset, then segment), in the order of the handlers above.
inline constexpr Machine::FarPointer kRuntimeSavedVectors{0x0070, 0x04C0};

// Points the four vectors at the runtime's handlers. A vector that already
// leads there (taken over by the program before a hand-over, or by the
// program that started this one) keeps the old vector recorded for it.
void take_over_runtime_vectors(Machine& machine);

// Puts back the recorded vectors, each only where the runtime's handler is
// still in place: a vector the program set itself is the program's own.
// Running a command keeps the critical-error handler in place, so device
// errors the interpreter meets are remembered, never prompted for.
void give_back_runtime_vectors(Machine& machine, bool keep_critical_error_handler);

// The vector recorded for one of the four; the current vector for others.
Machine::FarPointer recorded_runtime_vector(const Machine& machine, uint8_t vector);

// True when `entry` is one of the runtime's handlers.
bool is_runtime_handler(Machine::FarPointer entry);

// Runs the runtime's handler at `entry`. The critical-error handler answers
// "ignore" (AL = 0) and remembers the device error (the low byte of DI) for
// the operation that met it; the keyboard handler passes on to the
// keyboard handler found at the take-over; the divide and coprocessor
// handlers return, since the emulated processor raises neither.
void run_runtime_handler(Machine& machine, Machine::FarPointer entry, Registers& registers);

}  // namespace korvanta
