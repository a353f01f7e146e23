// The conventional memory a program may still reserve, for a program that
// reserves tables of its own beside its code.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

// Bytes from the lowest free segment up to the top of the machine's
// memory; 0 when nothing is left. The same count the start-up check uses.
uint32_t program_free_memory_bytes(const Machine& machine);

}  // namespace korvanta
