// What COPY CON reads: lines typed at the keyboard, each shown as it is
// typed, as DOS's console input gives them to a copy.
#pragma once

#include <optional>
#include <string>

#include "console/key_input.h"
#include "tools/command/command_output.h"

namespace korvanta {

// Reads keys until Ctrl-Z: characters are echoed and kept, Enter keeps and
// shows a carriage return and a line feed, Backspace takes back the last
// character of the line being typed. Ctrl-Z shows "^Z" and ends the text
// (not part of it); Ctrl-C shows "^C" and abandons it: nullopt. Keys without
// a character are ignored.
std::optional<std::string> read_console_text(KeyInput& keys, CommandOutput& screen);

}  // namespace korvanta
