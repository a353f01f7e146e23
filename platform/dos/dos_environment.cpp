/*
 * Keeps the environment block in the machine's memory, with no copy on the host side. Each read
 * walks the block afresh into a list of strings, and each change rebuilds that list and writes the
 * whole block back from its start. Installation writes the first block, replacing whatever stood
 * there.
 */
#include "platform/dos/dos_environment.h"

namespace korvanta {
namespace {

uint32_t block_start() { return Machine::linear(kDosEnvironmentSegment, 0); }

void write_strings(Machine& machine, const std::vector<std::string>& strings) {
  uint32_t at = block_start();
  for (const auto& text : strings) {
    for (char c : text) machine.write8(at++, static_cast<uint8_t>(c));
    machine.write8(at++, 0);
  }
  machine.write8(at++, 0);
  // A block with no string still needs its second zero to read as empty.
  if (strings.empty()) machine.write8(at, 0);
}

// Counts a zero for each string and one for the block, so "A=1" alone takes 4 + 1 = 5 bytes; an
// empty block takes 2.
size_t block_bytes(const std::vector<std::string>& strings) {
  size_t bytes = 1;
  for (const auto& text : strings) bytes += text.size() + 1;
  return strings.empty() ? 2 : bytes;
}

bool has_name(std::string_view text, std::string_view name) {
  // The '=' must follow directly, so COMSPEC does not match "COMSPEC2=X"; case counts. The size
  // test keeps the index inside the text.
  return text.size() > name.size() && text.starts_with(name) && text[name.size()] == '=';
}

}  // namespace

void install_dos_environment(Machine& machine) {
  std::vector<std::string> strings;
  if (machine.settings().comspec) {
    strings.push_back(std::string(kComspecVariable) + "=" + std::string(kDefaultComspec));
  }
  write_strings(machine, strings);
}

std::vector<std::string> dos_environment_strings(const Machine& machine) {
  std::vector<std::string> strings;
  const uint32_t start = block_start();
  uint32_t at = start;
  const uint32_t end = start + kDosEnvironmentBytes;
  // The bound on `at` ends the walk at the block's limit even when the memory holds no closing
  // zero.
  while (at < end && machine.read8(at) != 0) {
    std::string text;
    while (at < end && machine.read8(at) != 0) text += static_cast<char>(machine.read8(at++));
    strings.push_back(std::move(text));
    ++at;
  }
  return strings;
}

std::optional<std::string> dos_environment_value(const Machine& machine, std::string_view name) {
  for (const auto& text : dos_environment_strings(machine)) {
    if (has_name(text, name)) return text.substr(name.size() + 1);
  }
  return std::nullopt;
}

bool set_dos_environment_value(Machine& machine, std::string_view name, std::optional<std::string_view> value) {
  // The explicit length 2 keeps the zero byte in the search set; a plain literal would stop before
  // it.
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) return false;
  if (value && value->find('\0') != std::string_view::npos) return false;
  std::vector<std::string> strings;
  for (auto& text : dos_environment_strings(machine)) {
    // Dropping the old string first means a replaced variable moves to the end of the block.
    if (!has_name(text, name)) strings.push_back(std::move(text));
  }
  if (value) strings.push_back(std::string(name) + "=" + std::string(*value));
  // The size is checked before anything is written, so a refusal leaves the old block whole.
  if (block_bytes(strings) > kDosEnvironmentBytes) return false;
  write_strings(machine, strings);
  return true;
}

}  // namespace korvanta
