// Reading the host's environment variables through a function, so tests can
// hand in a table of their own instead.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

// The value of a variable, or nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> host_environment(std::string_view name);

}  // namespace korvanta
