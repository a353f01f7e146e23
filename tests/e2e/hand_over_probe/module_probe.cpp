// A module for the end-to-end tests of the hand-over: it leaves the screen
// it finds standing and writes below it what it was handed: its command
// text, the rest of the first line of file 1, which the program left open
// and partly read, and the process it runs in.
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "frontends/launcher.h"

namespace korvanta {
namespace {

int module_probe(Machine& machine) {
  Console console(machine);
  return console.program.run(0, [&](int) {
    console.text.move_cursor(20, 1);
    console.text.write_text("Modul: [" + console.program.command_text() + "]");
    console.text.move_cursor(21, 1);
    if (console.files.is_open(1)) {
      const std::string rest = console.files.read_bytes(1, 64);
      console.text.write_text("Datei 1: " + rest.substr(0, rest.find('\r')));
    } else {
      console.text.write_text("Datei 1 ist zu");
    }
    console.text.move_cursor(22, 1);
    const bool same_process = machine.state().session.owner_pid == getpid();
    console.text.write_text(same_process ? "Prozess: derselbe" : "Prozess: ein anderer");
  });
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  return korvanta::launch_program(argc, argv, {"hand_over_module_probe"}, korvanta::module_probe);
}
