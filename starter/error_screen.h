// The starter's one error trap: the German message for the error in a
// yellow-on-blue box on the text screen, a key, the break-key vectors set
// back when they had been replaced, and the program's end. It never
// returns into the sequence.
#pragma once

#include <string_view>

#include "console/console.h"
#include "starter/starter_state.h"

namespace korvanta {

// The key prompt (59 characters).
extern const std::string_view kErrorScreenPrompt;

// Shows the screen for console.program.error_number() and ends the program.
// An error raised on the way is fatal (the trap is running).
[[noreturn]] void show_error_screen(Console& console, const StarterState& state);

}  // namespace korvanta
