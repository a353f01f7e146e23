/*
 * Copies a variable's value out of getenv; one that is set but empty still counts as set.
 */
#include "platform/machine/environment.h"

#include <cstdlib>

namespace korvanta {

std::optional<std::string> host_environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace korvanta
