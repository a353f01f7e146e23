// The programs of the kit (the starter, the installer, the command
// interpreter, anything built on the launcher) join a running machine; any
// other host program that DOS starts is a guest that must not reach it. A
// kit program says what it is with an ELF note, and the machine's
// descriptor is closed on every exec but the exec of one.
#pragma once

namespace korvanta {

// True when the ELF file open as `descriptor` carries the kit's note. Reads
// with pread, so the file position stays where it was.
bool is_kit_program(int descriptor);

// The machine's descriptor closes on exec (a guest never inherits it) ...
void keep_from_exec(int descriptor);
// ... except across the exec of a kit program, in the process about to
// make it. Both only change the descriptor's close-on-exec flag.
void pass_to_exec(int descriptor);

}  // namespace korvanta
