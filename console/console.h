// Everything a program of the kit reaches the machine through, wired
// together once per program: the text screen, the keyboard, the speaker,
// the pause, files and directories, commands, interrupt calls and the
// program's own data bytes, and the error trap with the program's end.
//
// At its start the program's runtime takes over the divide-error,
// keyboard, coprocessor-error and critical-error vectors; the program's end
// gives them back. A break key that its vector does not swallow ends the
// program through end_program.
#pragma once

#include "console/command_runner.h"
#include "console/files.h"
#include "console/interrupt_calls.h"
#include "console/key_input.h"
#include "console/pause.h"
#include "console/program_control.h"
#include "console/program_data.h"
#include "console/sound.h"
#include "console/text_console.h"
#include "platform/machine/machine.h"
#include "platform/machine/process_context.h"

namespace korvanta {

class Console {
 public:
  // Adopts the machine's screen as the program finds it. Not owned: the
  // machine outlives the console.
  explicit Console(Machine& machine, const EnvironmentLookup& environment = host_environment);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Machine& machine() { return machine_; }

  void pause_seconds(double seconds) { korvanta::pause_seconds(machine_, seconds); }

 private:
  Machine& machine_;
  // The program's own part of the BIOS and DOS state; made first, so the
  // parts below may use it, and the machine's again after the last of them.
  ProcessContext context_;

 public:
  TextConsole text;
  KeyInput keys;
  Sound sound;
  ProgramControl program;
  DosFiles files;
  CommandRunner commands;
  InterruptCalls interrupts;
  ProgramData data;
};

}  // namespace korvanta
