// COPY: files byte for byte into a folder or onto a name, as DOS's COPY
// does it for the installer's command lines.
#pragma once

#include <string_view>

#include "console/key_input.h"
#include "platform/dos/dos_replacements.h"
#include "platform/dos/dos_state.h"
#include "tools/command/command_output.h"
#include "tools/command/command_status.h"

namespace korvanta {

// Copies `source` (a file, a folder's files, or a pattern with '*' and '?')
// to `destination`: a folder ("C:\", "C:\KORVANTA", "C:") gets the file
// under its own name, anything else names the copy; empty is the current
// folder. The copy keeps the source's date and host mode bits (an
// executable stays executable; the owner may always write it, as DOS's
// copy of a read-only file is not read-only). Each copy is written beside
// its target and put in its place once whole (pending meanwhile in
// `replacements`, the interpreter's own list): a copy that fails (a full
// disk) leaves the old target, or none, as it was, and a hard link as
// target is replaced, not written through. TERM,
// HUP or INT during the copies end the interpreter once the temporary is
// gone. The count of copied files goes to `report`, every failure to
// `screen`. Succeeds when every file was copied; else ends with what the
// copy that failed met (a full disk, a write-protected target, ...).
// CON as source reads the keyboard `keys` until Ctrl-Z; AUX, PRN and COM1
// as source are not ready, as they are as target.
CommandStatus run_copy(DosState& dos, DosReplacements& replacements, std::string_view source,
                       std::string_view destination, CommandOutput& report, CommandOutput& screen, KeyInput& keys);

}  // namespace korvanta
