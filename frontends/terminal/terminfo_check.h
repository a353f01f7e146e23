// Whether the terminal TERM names can place the cursor: the terminal
// frontend draws its screen by cursor addressing. TERM unset, empty or
// "dumb" cannot; otherwise the terminal's compiled terminfo entry is asked
// for its cursor_address capability ("cup"). A terminal with no entry to be
// found is taken to have it, as every ANSI terminal does.
#pragma once

#include <functional>
#include <string_view>

namespace korvanta {

// Looks up one environment variable; null when it is not set.
using TerminfoVariables = std::function<const char*(const char* name)>;

bool terminal_has_cursor_addressing(std::string_view term, const TerminfoVariables& variables);

}  // namespace korvanta
