// The line the interpreter shows for a DOS call that failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_state.h"
#include "tools/command/command_output.h"
#include "tools/command/command_status.h"

namespace korvanta {

// By the DOS code, or for code 83 by the critical error DOS remembered
// (a drive not ready, a write-protected disk, a bad sector).
std::string dos_failure_message(const DosState& dos, uint16_t code);

// Says on `screen` why a DOS call failed, as dos_failure_message, and gives
// the status the command ends with.
CommandStatus report_failure(const DosState& dos, uint16_t code, CommandOutput& screen);

// "Datei nicht gefunden - NAME" (the name as typed, in upper case) for a
// file or a folder of its path that is not there; else as report_failure.
CommandStatus report_not_found(const DosState& dos, uint16_t code, std::string_view name, CommandOutput& screen);

// For a program DOS's exec could not start: too little memory, a file that
// is no program (or one the host will not run), else as dos_failure_message.
std::string exec_failure_message(const DosState& dos, uint16_t code);

}  // namespace korvanta
