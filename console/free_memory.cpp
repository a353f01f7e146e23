#include "console/free_memory.h"

#include "platform/machine/startup_check.h"

namespace korvanta {

uint32_t program_free_memory_bytes(const Machine& machine) { return free_memory_bytes(machine); }

}  // namespace korvanta
