#include "console/console.h"

namespace korvanta {

Console::Console(Machine& machine, const EnvironmentLookup& environment)
    : machine_(machine), text(machine, environment), keys(machine), sound(machine), program(machine, text) {
  text.on_bell = [this] { sound.beep(); };
  program.set_end_hooks(ProgramEndHooks{[this] { sound.wait_drained(); }, {}, {}});
}

}  // namespace korvanta
