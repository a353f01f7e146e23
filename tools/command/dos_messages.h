// The line the interpreter shows for a DOS call that failed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos_state.h"

namespace korvanta {

// By the DOS code, or for code 83 by the critical error DOS remembered
// (a drive not ready, a write-protected disk, a bad sector).
std::string dos_failure_message(const DosState& dos, uint16_t code);

// For a program DOS's exec could not start: too little memory, a file that
// is no program (or one the host will not run), else as dos_failure_message.
std::string exec_failure_message(const DosState& dos, uint16_t code);

}  // namespace korvanta
