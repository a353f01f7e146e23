// KORVANTA.EXE, the starter: checks the machine and the installation, shows
// the two title pictures and hands over to the main module KORVANTA.OVL.
#include "console/console.h"
#include "frontends/launcher.h"
#include "starter/starter_sequence.h"

namespace {

int start(korvanta::Machine& machine) {
  korvanta::Console console(machine);
  return korvanta::run_starter(console, korvanta::delivered_starter_steps());
}

}  // namespace

int main(int argc, char** argv) {
  return korvanta::launch_program(argc, argv, {"korvanta", korvanta::kStarterProgramBytes}, start);
}
