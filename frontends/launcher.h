// The composition root every program's main calls: reads the settings from
// the environment, attaches to the session's machine or makes it, installs
// the frontend and the speaker recording, runs the program, and turns the
// ways a session can end into an exit status and at most one stderr line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

struct ProgramImage {
  std::string_view name;       // names the program in its stderr lines
  uint32_t memory_bytes = 0;   // conventional memory the program needs to start
  bool runs_commands = false;  // starts the command interpreter (run_command)
  bool takes_source = false;   // takes --from IMAGE: its source drive A: (the installer)
};

// Exit statuses of the launcher itself (a program's own end gives 0, an
// ended key input kExitInputEnded).
inline constexpr int kExitFailure = 1;     // the host refused, or an unexpected failure
inline constexpr int kExitBadSetting = 2;  // a bad KORVANTA_* value

// The command tail a program finds in its machine: argv[1..] joined by
// single blanks, cut to 127 characters.
std::string command_tail(int argc, char** argv);

// Runs `body` on the session's machine with the frontend and the speaker
// recording the environment asks for, and returns the exit status: the
// body's, or that of a SessionEnded, or kExitFailure for any other
// exception (one plain line on stderr).
int launch_program(int argc, char** argv, const ProgramImage& image, const std::function<int(Machine&)>& body);

}  // namespace korvanta
