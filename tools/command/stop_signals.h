// TERM, HUP and INT while the interpreter copies: noted, not obeyed at
// once, so that the copy can take its temporary away before the
// interpreter ends (a closed terminal sends HUP to the whole session).
#pragma once

namespace korvanta {

// Catches the three signals while it lives and gives them their earlier
// handling back when it goes. One at a time.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal that arrived since, or 0.
  static int caught();
};

// Ends the interpreter for `signal` now that its copy is cleaned up: the
// earlier handling is back, and the process ends as that signal ends it
// (SessionEnded with 128 + the signal when a handler let it live).
[[noreturn]] void end_for_signal(int signal);

}  // namespace korvanta
