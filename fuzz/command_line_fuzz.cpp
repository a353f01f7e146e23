// Feeds arbitrary bytes to the interpreter's line reader and its batch
// parameter substitution; checks what every reading must promise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command/command_line.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const korvanta::CommandLine command = korvanta::parse_command_line(line);
  if (command.error.empty()) {
    require(command.word.size() + command.tail.size() <= line.size());
    if (command.kind == korvanta::CommandKind::copy) {
      require(!command.arguments.empty() && command.arguments.size() <= 2);
    }
    if (command.kind == korvanta::CommandKind::change_drive) {
      require(command.drive_letter >= 'A' && command.drive_letter <= 'Z');
    }
    for (const auto& argument : command.arguments) require(!argument.empty());
    for (const auto& option : command.switches) require(!option.empty() && option[0] == '/');
  }
  // A DOS command line holds at most 127 bytes; longer ones only slow the
  // substitution down, whose output grows with parameters times their uses.
  const std::string_view batch_line = line.substr(0, 256);
  const std::vector<std::string> parameters = korvanta::split_parameters(batch_line);
  const std::string substituted =
      korvanta::substitute_parameters(batch_line, parameters, [](std::string_view name) { return std::string(name); });
  korvanta::parse_command_line(substituted);
  return 0;
}
