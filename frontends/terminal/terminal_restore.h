// Puts the host terminal back however the process ends: a normal end, a
// fatal error, SIGTERM, SIGHUP, or a crash (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT), after which the signal is raised again with its default
// action. The restore runs once, is async-signal-safe (precomputed bytes by
// write(2), the saved settings by tcsetattr) and only in the process that
// armed it, never in a child forked from it.
//
// SIGTSTP puts the terminal back, stops, and on SIGCONT sets it up again;
// SIGINT, SIGQUIT, SIGWINCH and SIGCONT are reported as events on a pipe
// for the frontend thread, which is where they can be acted on.
#pragma once

#include <termios.h>

#include <string_view>

namespace korvanta {

struct RestoreTarget {
  int settings_fd;     // the tty whose settings are saved and restored
  int output_fd;       // where the bytes go
  termios original;    // the settings to restore at the end
  termios running;     // the settings the frontend runs with
  int real_stderr_fd;  // stderr while fd 2 is caught; -1 when it is not
};

// Installs the handlers and the restore at exit for `target`. The first
// call in a process decides; later calls are ignored.
void arm_terminal_restore(const RestoreTarget& target);

// The bytes that undo what the frontend set up on the terminal (`leave`)
// and that set it up again after a stop (`enter`); at most
// kRestoreBytesMax each, the rest is cut.
void set_terminal_restore_bytes(std::string_view leave, std::string_view enter);
inline constexpr size_t kRestoreBytesMax = 256;

// Restores the terminal now, the first time only; writes `epilogue` on the
// normal screen, then what was caught on stderr to the real stderr, and
// gives fd 2 back. Safe in a signal handler. Nothing happens before
// arm_terminal_restore.
void restore_terminal(std::string_view epilogue = {});

// Events the handlers report, one byte each, on terminal_event_fd().
enum TerminalEvent : char {
  kEventInterrupt = 'i',  // SIGINT
  kEventQuit = 'q',       // SIGQUIT
  kEventResize = 'w',     // SIGWINCH
  kEventResumed = 'c',    // SIGCONT, or the return from a SIGTSTP stop
};
// The non-blocking read end of the event pipe; -1 before arming.
int terminal_event_fd();

}  // namespace korvanta
