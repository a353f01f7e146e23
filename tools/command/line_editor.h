// The prompt's line input, as DOS's buffered keyboard input gives it: keys
// from the BIOS keyboard buffer, each shown at the cursor as it is typed,
// Backspace taking back the last one, Escape the whole line, Enter ending it.
#pragma once

#include <cstddef>
#include <string>

#include "console/key_input.h"
#include "tools/command/command_output.h"

namespace korvanta {

// DOS's input buffer holds 127 characters and the carriage return.
inline constexpr size_t kLineMostChars = 127;

// Reads one line; Enter moves the cursor to the start of the next row.
// Ctrl-C abandons the line: "^C" is shown and the line comes back empty.
// Keys without a character (function and cursor keys) are ignored; a key
// that would overflow the line is dropped, as DOS beeps and drops it.
std::string read_command_line(KeyInput& keys, CommandOutput& screen);

}  // namespace korvanta
