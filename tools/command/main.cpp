// The command interpreter, seen from DOS as Z:\COMMAND.COM. Started with
// "/C command line" it runs that line and ends, as run_command needs it;
// with "/K command line" it runs that line and then shows the prompt, as
// DOS's COMMAND /K does; started without, it shows the prompt until EXIT.
#include <string>
#include <string_view>

#include "console/key_input.h"
#include "frontends/launcher.h"
#include "platform/ascii_case.h"
#include "tools/command/interpreter.h"
#include "tools/command/module_start.h"

namespace {

// The command line after "/C" or "/K" (either case) and the switch's
// letter in upper case; 0 for the prompt alone.
char command_after_switch(std::string_view tail, std::string& line) {
  while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
  if (tail.size() < 2 || tail[0] != '/') return 0;
  const char letter = korvanta::to_upper_ascii(tail[1]);
  if (letter != 'C' && letter != 'K') return 0;
  line = std::string(tail.substr(2));
  return letter;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string tail = korvanta::command_tail(argc, argv);
  return korvanta::launch_program(argc, argv, {"korvanta-command"}, [&](korvanta::Machine& machine) {
    korvanta::KeyInput keys(machine);
    korvanta::Interpreter interpreter(machine, keys, korvanta::program_module_support());
    std::string line;
    const char run = command_after_switch(tail, line);
    // An EXIT in the line given with /K ends it without a prompt.
    const bool goes_on = run == 0 || interpreter.run_line(line);
    if (run != 'C' && goes_on) interpreter.run_prompt();
    return interpreter.exit_code();
  });
}
