// Ctrl-C and Ctrl-Break as the running program meets them. The frontend
// only marks a break (Keyboard::post_break); the program's next keyboard
// poll or DOS call delivers it through its vector, 23h or 1Bh. A vector
// that leads to a return-from-interrupt byte swallows it; DOS's own
// Ctrl-Break handler turns it into DOS's Ctrl-C handling (vector 23h);
// anything else ends the program as DOS ends it.
#pragma once

#include <functional>

#include "platform/machine/machine.h"

namespace korvanta {

// How the running program ends when a break key stops it: the console's
// end of the program, which does not return. It is kept in the program's
// process context (platform/machine/process_context.h). A process without one (the
// command interpreter, which reads Ctrl-C as a character and handles it
// itself) drops the breaks posted for it.
using BreakEnding = std::function<void()>;

// Delivers the break the frontend posted, if any.
void deliver_pending_break(Machine& machine);

// Ends the program for a break key: the process context's break ending, or,
// when there is none, the process's part of the session with exit status 0
// (SessionEnded). Never returns.
[[noreturn]] void end_program_for_break(Machine& machine);

}  // namespace korvanta
