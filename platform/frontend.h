// Shows the machine to a person or a test and feeds it keys. One per
// process, chosen by the launcher at start; the console never calls it
// directly, only through the platform's keyboard, pause and program-end paths.
#pragma once

#include <cstdint>

namespace korvanta {

class Machine;

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Brings the view up to date with the machine; cheap when nothing changed.
  virtual void present(const Machine& machine) = 0;
  // The program polled an empty keyboard buffer. A frontend may move host
  // keys into the BIOS buffer now (the headless one hands over exactly one
  // key). Returns false when no key can ever arrive again.
  virtual bool on_empty_poll(Machine& machine) = 0;
  // A pause of `pause_bios_ticks` is about to begin.
  virtual void on_pause(Machine& machine, uint64_t pause_bios_ticks) = 0;
  // The program is ending; the screen is still as it left it.
  virtual void on_program_end(Machine& machine) = 0;
};

}  // namespace korvanta
