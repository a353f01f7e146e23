// What the BIOS and DOS services keep for the running program between its
// calls, in its own process: the key poll throttle, the second half of a
// key that DOS's character input hands over in two reads, how a break key
// ends the program, and the copies it has not yet put in their targets'
// places. None of it belongs in the shared machine: each
// program of the session has its own, and a new program starts without
// the last one's.
//
// The program's console owns one for as long as the program runs; code
// that calls the services on a machine without a console (a test, say)
// makes its own. The machine only points at it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bios/break_keys.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_replacements.h"
#include "platform/machine/machine.h"

namespace korvanta {

class ProcessContext {
 public:
  // Becomes the machine's context until it is destroyed; the context it
  // replaced is the machine's again then. A copy still pending then was
  // never whole: it is given up (its target stays as it was).
  explicit ProcessContext(Machine& machine);
  ~ProcessContext();
  ProcessContext(const ProcessContext&) = delete;
  ProcessContext& operator=(const ProcessContext&) = delete;

  // The throttle of the keyboard polls made through interrupts 16h and 21h.
  KeyPollThrottle key_polls;
  // A key without a character reaches DOS's character input as two reads:
  // 00h, then this scan code.
  std::optional<uint8_t> pending_scan_code;
  // How a break key its vector does not swallow ends the program; empty:
  // the break is dropped (the command interpreter reads Ctrl-C itself).
  BreakEnding break_ending;
  // The files written beside their targets (dos_create_replacement).
  DosReplacements replacements;

 private:
  Machine& machine_;
  ProcessContext* replaced_;
};

// The machine's context. A service that needs one and finds none is a
// wiring fault of the process, reported as std::logic_error.
ProcessContext& process_context_of(Machine& machine);

}  // namespace korvanta
