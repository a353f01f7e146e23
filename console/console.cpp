#include "console/console.h"

#include "platform/bios/runtime_vectors.h"

namespace korvanta {

Console::Console(Machine& machine, const EnvironmentLookup& environment)
    : machine_(machine),
      context_(machine),
      text(machine, environment),
      keys(machine),
      sound(machine),
      program(machine, text),
      files(machine),
      commands(machine, text, sound),
      interrupts(machine),
      data(machine) {
  // The callbacks capture this, so they hold only while the Console stays at one address; copying
  // is deleted.
  text.on_bell = [this] { sound.beep(); };
  program.set_end_hooks(ProgramEndHooks{
      [this] { sound.wait_drained(); },
      [this] { files.close_all_files(); },
      [this] { give_back_runtime_vectors(machine_, false); },
  });
  // The files a hand-over carried to this module go on where they were.
  files.adopt_carried_files(take_carried_files(machine.state().carried_files));
  take_over_runtime_vectors(machine_);
  context_.break_ending = [this] { program.end_program(); };
}

Console::~Console() = default;

}  // namespace korvanta
