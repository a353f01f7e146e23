// What the terminal TERM names can do, from its compiled terminfo entry:
// whether it can place the cursor (the terminal frontend draws its screen
// by cursor addressing), and how many colours it offers. TERM unset, empty
// or "dumb" cannot place the cursor; a terminal with no entry to be found
// is taken to, as every ANSI terminal does.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace korvanta {

// Looks up one environment variable; null when it is not set.
using TerminfoVariables = std::function<const char*(const char* name)>;

bool terminal_has_cursor_addressing(std::string_view term, const TerminfoVariables& variables);

// The entry's max_colors ("colors"): 0 when the entry gives none, nothing
// when no entry is found.
std::optional<int> terminal_colour_count(std::string_view term, const TerminfoVariables& variables);

}  // namespace korvanta
