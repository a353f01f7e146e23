// The frontend of a program that joins the session while its leading
// process shows the screen and reads the keys (the command interpreter, a
// program the interpreter starts): it only waits for the keys the leading
// process pushes, and gives up once that process is gone. The launcher
// gives it to every process of the session but the leading one, whichever
// frontend shows the session.
#pragma once

#include <cstdint>

#include "platform/machine/frontend.h"

namespace korvanta {

class AttachedFrontend : public Frontend {
 public:
  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine&, uint64_t) override {}
  void on_program_end(Machine&) override {}
};

}  // namespace korvanta
