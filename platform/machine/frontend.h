// Shows the machine to a person or a test and feeds it keys. One per
// process, chosen by the launcher at start; the console never calls it
// directly, only through the platform's keyboard, pause and program-end paths.
//
// Every method is called on the program's thread (the one that runs the
// program's steps), never on a frontend's own threads, and only while the
// launcher has the frontend installed on the machine. A frontend that runs
// threads of its own (terminal, window, web) shares its state with these
// calls under its own lock; what it reads from the machine it reads as
// docs/architecture.md says (screen copies, the change signal, the keyboard
// ring).
#pragma once

#include <cstdint>

namespace korvanta {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // The program polled an empty keyboard buffer. A frontend may move host
  // keys into the BIOS buffer now (the headless one hands over exactly one
  // key). Returns false when no key can ever arrive again. Program thread,
  // from every key poll (the console's and interrupts 16h and 21h).
  virtual bool on_empty_poll(Machine& machine) = 0;
  // A pause of `pause_bios_ticks` is about to begin. Program thread, from
  // the console's pause.
  virtual void on_pause(Machine& machine, uint64_t pause_bios_ticks) = 0;
  // The program is ending; the screen is still as it left it. Program
  // thread: from the console's program end, and from the launcher once the
  // program's body has returned or thrown, so it may come twice.
  virtual void on_program_end(Machine& machine) = 0;
};

}  // namespace korvanta
