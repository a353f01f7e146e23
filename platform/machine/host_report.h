// Lines for the person at the host about what the DOS programs cannot tell
// them, such as which file a hand-over refused and why: one plain line on
// stderr, "NAME: line", NAME the running program's as its launcher names it
// (a terminal frontend keeps what stderr gets while it shows the screen and
// writes it once the terminal is back).
#pragma once

#include <string_view>

namespace korvanta {

// Names the process's lines from here on; until then they go unnamed.
void set_host_report_name(std::string_view name);

void report_to_host(std::string_view line);

}  // namespace korvanta
