// Ends the whole session from wherever the platform notices it cannot go on:
// caught by the launcher, which restores the host and exits with the status.
#pragma once

#include <string>

namespace korvanta {

struct SessionEnded {
  int exit_status;
  std::string reason;  // one plain line for stderr; empty for a normal end
};

// Exit status when the key script ends while a program waits for a key.
inline constexpr int kExitInputEnded = 3;

}  // namespace korvanta
