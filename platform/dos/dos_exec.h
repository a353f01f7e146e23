// DOS's load and execute (function 4B00h) on this machine: the program a DOS
// path names is a host program, started from the descriptor the no-follow
// walk opened as a child process with the standard input and output of this
// one, and waited for. A program of the kit joins the same machine through
// KORVANTA_MACHINE_FD; any other gets neither the variable nor the
// descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace korvanta {

// Starts the program `dos_path` names with the command tail `tail` (what
// follows the program name, at most 126 characters) and waits until it has
// ended. Returns 0 with the child's exit status (128 + the signal for one a
// signal stopped), or the DOS code of a start that failed: the path's own
// (2 missing file, 3 missing path, 15 bad drive, 83 with a critical error
// remembered), 5 for a file the host will not run, 8 for too little memory,
// 11 for a file that is no program. The DOS handles the child left open are
// freed, and the machine's command tail is this program's again.
// `stop_signal`, when given, receives the signal that ended the child, or 0.
uint16_t dos_execute(Machine& machine, std::string_view dos_path, std::string_view tail, int& exit_status,
                     int* stop_signal = nullptr);

// The same for a program this process holds open as `program_descriptor`
// (a program module's image in a memory file, always a kit program): a
// forked child execs it by the descriptor, with `program_name` as its first
// argument. Returns 0 with
// the exit status, or 5, 8 or 11 as dos_execute.
uint16_t dos_execute_image(Machine& machine, int program_descriptor, std::string_view program_name,
                           std::string_view tail, int& exit_status, int* stop_signal = nullptr);

// The host environment for a program that joins this machine: this
// process's variables with KORVANTA_MACHINE_FD naming the machine. The
// caller passes the descriptor itself (pass_to_exec) when it execs.
std::vector<std::string> machine_environment(const Machine& machine);
// The argv/envp form of `strings` for exec: pointers into them, then null.
std::vector<char*> exec_pointers(std::vector<std::string>& strings);

// DOS keeps a command tail in 127 bytes, its carriage return included.
inline constexpr size_t kCommandTailMostChars = 126;

}  // namespace korvanta
