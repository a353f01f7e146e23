// The command interpreter, seen from DOS as Z:\COMMAND.COM. Started with
// "/C command line" it runs that line and ends, as run_command needs it;
// started without, it shows the prompt until EXIT.
#include <string>
#include <string_view>

#include "console/key_input.h"
#include "frontends/launcher.h"
#include "tools/command/interpreter.h"
#include "tools/command/module_start.h"

namespace {

// The command line after "/C" (either case), or nothing for the prompt.
bool command_after_switch(std::string_view tail, std::string& line) {
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) return false;
  line = std::string(tail.substr(2));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = korvanta::command_tail(argc, argv);
  return korvanta::launch_program(argc, argv, {"command"}, [&](korvanta::Machine& machine) {
    korvanta::KeyInput keys(machine);
    korvanta::Interpreter interpreter(machine, keys, korvanta::program_module_support());
    std::string line;
    if (command_after_switch(tail, line)) {
      interpreter.run_line(line);
    } else {
      interpreter.run_prompt();
    }
    return interpreter.exit_code();
  });
}
