// Arbitrary bytes as a batch file: split into the lines the interpreter
// runs, each line's parameters substituted from a command tail and the line
// read as a command. Checks what the splitting promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command/batch_text.h"
#include "tools/command/command_line.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Lines past this many only repeat the work of the ones before.
constexpr size_t kLinesRead = 256;
constexpr size_t kLineBytesRead = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = korvanta::batch_lines(text);
  size_t bytes = 0;
  for (const std::string& line : lines) {
    require(line.find('\n') == std::string::npos);
    require(line.find(korvanta::kBatchEndOfText) == std::string::npos);
    bytes += line.size() + 1;
  }
  require(bytes <= size + 1);

  // The batch file's own name and a tail as KORVANTA.BAT gets it.
  std::vector<std::string> parameters = korvanta::split_parameters(" /M10:20 %1 ,x;y=z");
  parameters.insert(parameters.begin(), "C:\\KORVANTA.BAT");
  const korvanta::VariableLookup environment = [](std::string_view name) {
    return name == "COMSPEC" ? std::string("Z:\\COMMAND.COM") : std::string();
  };
  for (size_t i = 0; i < lines.size() && i < kLinesRead; ++i) {
    const std::string_view line = std::string_view(lines[i]).substr(0, kLineBytesRead);
    const std::string substituted = korvanta::substitute_parameters(line, parameters, environment);
    const korvanta::CommandLine command = korvanta::parse_command_line(substituted);
    if (command.error.empty()) require(command.word.size() + command.tail.size() <= substituted.size());
  }
  return 0;
}
