// Everything a program of the kit reaches the machine through, wired
// together once per program: the text screen, the keyboard, the speaker,
// the pause and the error trap with the program's end.
#pragma once

#include "console/key_input.h"
#include "console/pause.h"
#include "console/program_control.h"
#include "console/sound.h"
#include "console/text_console.h"
#include "platform/machine.h"

namespace korvanta {

class Console {
 public:
  // Adopts the machine's screen as the program finds it. Not owned: the
  // machine outlives the console.
  explicit Console(Machine& machine, const EnvironmentLookup& environment = host_environment);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Machine& machine() { return machine_; }

  void pause_seconds(double seconds) { korvanta::pause_seconds(machine_, seconds); }

 private:
  Machine& machine_;

 public:
  TextConsole text;
  KeyInput keys;
  Sound sound;
  ProgramControl program;
};

}  // namespace korvanta
