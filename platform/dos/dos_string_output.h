// DOS's string output (interrupt 21h, function 09h) as a program sees it
// before its console exists: the bytes go to the screen at the BIOS cursor by
// the teletype rules of the BIOS, and the BIOS cursor moves on.
#pragma once

#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

// Writes `text` up to its first '$' (DOS's end mark for this function) or
// its end. Each byte lands in the text memory of the current video mode,
// keeping the cell's attribute; carriage return, line feed and backspace
// move the cursor, the bell byte is not shown; a line past the last column
// continues on the next row, and a row past the bottom scrolls the whole
// screen up by one. In a graphics mode only the cursor moves.
void dos_write_string(Machine& machine, std::string_view text);

// DOS's console output of every byte (function 40h to the console, or 02h
// byte by byte): the same teletype, with no end mark.
void dos_write_console(Machine& machine, std::string_view bytes);

}  // namespace korvanta
