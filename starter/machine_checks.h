// Step 4 of the starter: the Ctrl-C, Ctrl-Break and Print-Screen keys are
// pointed at a handler that does nothing, then the mouse driver and the VGA
// adapter are checked. Everything goes through interrupt calls and memory
// peeks, as the starter does it on DOS.
#pragma once

#include "console/interrupt_calls.h"
#include "console/program_data.h"
#include "platform/machine/machine.h"
#include "starter/starter_state.h"

namespace korvanta {

// The do-nothing handler's CFh byte goes into the program's data; the
// vectors 23h, 1Bh and 05h are saved into the hand-over block
// (sign-extended) and pointed at it; then `keys_replaced` is set. Returns
// the mouse driver's vector (33h), read with the others.
Machine::FarPointer replace_break_keys(InterruptCalls& calls, ProgramData& data, StarterState& state);

// Error 100 when the byte the mouse vector leads to is CFh: a handler that
// returns at once is no driver. The driver itself is not called.
void check_mouse_driver(InterruptCalls& calls, Machine::FarPointer mouse_vector);

// Error 101 unless video BIOS function 1Ah answers with 1Ah in AL.
void check_vga_adapter(InterruptCalls& calls);

// The whole step: break keys, mouse, and the VGA unless `skipVgaCheck`.
void run_machine_checks(InterruptCalls& calls, ProgramData& data, StarterState& state);

}  // namespace korvanta
