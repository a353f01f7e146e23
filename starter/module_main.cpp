// KORVANTA.EXE as the kit delivers it: the starter built as a program
// module's program. The command interpreter starts it (KORVANTA.BAT, or
// KORVANTA typed at C:\KORVANTA>) on the machine it runs, so it joins that
// machine and shows nothing itself: the interpreter's process shows the
// screen and reads the keys. build/bin/korvanta stays the full program for
// starting the kit by hand.
#include "console/console.h"
#include "frontends/join_launcher.h"
#include "starter/starter_sequence.h"

namespace {

int start(korvanta::Machine& machine) {
  korvanta::Console console(machine);
  return korvanta::run_starter(console, korvanta::delivered_starter_steps());
}

}  // namespace

int main(int argc, char** argv) {
  return korvanta::join_program(argc, argv, {"KORVANTA.EXE", korvanta::kStarterProgramBytes}, start);
}
