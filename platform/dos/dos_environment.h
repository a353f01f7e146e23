// DOS's environment block: "NAME=value" strings, each ended by a zero byte,
// the block ended by one more. The session has one, in DOS's own memory, so
// every program of the session (the command interpreter a program starts
// included) reads the same variables; COMSPEC names the interpreter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr uint16_t kDosEnvironmentSegment = 0x0C00;
inline constexpr uint16_t kDosEnvironmentBytes = 2048;

inline constexpr std::string_view kComspecVariable = "COMSPEC";
// The platform's own interpreter on the read-only tools drive.
inline constexpr std::string_view kDefaultComspec = "Z:\\COMMAND.COM";

// Writes the block a freshly booted DOS has: COMSPEC=Z:\COMMAND.COM, unless
// the machine's settings leave COMSPEC unset.
void install_dos_environment(Machine& machine);

// The strings of the block in their order ("COMSPEC=Z:\COMMAND.COM").
std::vector<std::string> dos_environment_strings(const Machine& machine);

// The value of the variable whose name is exactly `name` (followed by '='),
// as it stands; nothing when the block has no such variable.
std::optional<std::string> dos_environment_value(const Machine& machine, std::string_view name);

// Sets, replaces or (with no value) removes a variable. False, and nothing
// changed, when the block would overflow, the name is empty or holds '=', or
// either holds a zero byte.
bool set_dos_environment_value(Machine& machine, std::string_view name, std::optional<std::string_view> value);

}  // namespace korvanta
