// An interrupt vector read and set as a program does it on DOS: functions
// 35h and 25h of interrupt 21h, through the program's register cells. The
// cells keep what the call left in them.
#pragma once

#include <cstdint>

#include "console/interrupt_calls.h"
#include "platform/machine/machine.h"

namespace korvanta {

// Vector `number` as DOS gives it in ES:BX.
Machine::FarPointer get_vector_through_dos(InterruptCalls& calls, uint8_t number);
// Points vector `number` at `handler` (DS:DX).
void set_vector_through_dos(InterruptCalls& calls, uint8_t number, Machine::FarPointer handler);

}  // namespace korvanta
