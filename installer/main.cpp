// The installer: copies the KORVANTA kit from the distribution diskette
// (the folder it is started in) onto a hard disk the user chooses.
#include "console/console.h"
#include "console/manifest.h"
#include "frontends/launcher.h"
#include "installer/installer_sequence.h"

namespace korvanta {
namespace {

int install(Machine& machine) {
  Console console(machine);
  return run_installer(console, kDeliveredStarterBytes);
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  return korvanta::launch_program(argc, argv, {"korvanta-installer", korvanta::kInstallerProgramBytes, true, true},
                                  korvanta::install);
}
