// The checks that run before a program's first step, before its console
// exists: a DOS too old or too little free memory stops the program with one
// message and nothing else on the screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/machine.h"

namespace korvanta {

// The oldest DOS either program runs on.
inline constexpr uint8_t kMinimumDosMajor = 2;

// Conventional memory from the lowest free segment up to the top of the
// machine's memory; 0 when nothing is left.
uint32_t free_memory_bytes(const Machine& machine);

// Checks the DOS version first, then that `needed_memory_bytes` fit into the
// free memory. On a failure writes the message through DOS's string output,
// without line end, and returns it (code page 437 bytes): the program then
// ends with exit code 0 without running a step or touching its console.
// Returns an empty string when the program may start.
std::string check_startup(Machine& machine, uint32_t needed_memory_bytes);

}  // namespace korvanta
