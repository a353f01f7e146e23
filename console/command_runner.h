// Running a command line through the command interpreter that COMSPEC
// names, as DOS's load and execute does it: the interpreter is a child
// program on the same machine, and the program waits until it has ended.
#pragma once

#include <string>
#include <string_view>

#include "console/sound.h"
#include "console/text_console.h"
#include "platform/machine/machine.h"

namespace korvanta {

// How the interpreter ended: its exit status (0 when its command
// succeeded; for a command that failed DOS's extended error code of what it
// met, platform/dos/dos_extended_error.h, or 1 when it met none; 128 + the
// signal for one a signal ended) and the signal that ended it, or 0.
struct CommandEnd {
  int exit_status = 0;
  int stop_signal = 0;

  bool succeeded() const { return exit_status == 0 && stop_signal == 0; }
};

// One per program. Owns nothing: the machine, the console and the sound
// outlive it.
class CommandRunner {
 public:
  CommandRunner(Machine& machine, TextConsole& console, Sound& sound)
      : machine_(machine), console_(console), sound_(sound) {}

  // Runs `command_line` ("/C" and the line as the interpreter's tail; an
  // empty line starts an interactive interpreter) and waits for it. How the
  // interpreter ended is returned, not raised: a command that failed inside
  // it raises nothing, and the caller decides what its end means. No
  // COMSPEC in DOS's environment: 5; a start that fails by its DOS code
  // (missing interpreter 53, too little memory 7); a device error met while
  // the command ran by its critical code. An interpreter that ended because
  // the session's keys ran out or named no key ends the session with its
  // status (SessionEnded).
  CommandEnd run_command(std::string_view command_line);

 private:
  void show_cursor_at_console();

  Machine& machine_;
  TextConsole& console_;
  Sound& sound_;
};

// The tail the interpreter gets: "/C " and the line, cut to what DOS's
// command tail holds; empty for an empty line.
std::string interpreter_tail(std::string_view command_line);

}  // namespace korvanta
