// The interpreter's commands that remove and rename files: DEL (ERASE) and
// REN (RENAME), each on one file or on every file a pattern with '*' and
// '?' matches, inside the drives. Each returns how it ended; what went
// wrong is said on `screen`.
#pragma once

#include <string_view>

#include "console/key_input.h"
#include "platform/dos/dos_state.h"
#include "tools/command/command_output.h"
#include "tools/command/command_status.h"

namespace korvanta {

// DEL PATH: removes the file PATH names, or every file of a pattern; a
// folder stands for all its files ("FOLDER\*.*"). Before every file of a
// folder goes, "Alle Dateien im Verzeichnis werden gelöscht!" asks "Sind
// Sie sicher (J/N)?" and reads a line from `keys` until it begins with J
// or N; N deletes nothing. Read-only files stay, each said by its name; the
// others still go.
CommandStatus run_delete(DosState& dos, std::string_view path, KeyInput& keys, CommandOutput& screen);

// REN PATH NAME: gives the file PATH names (or each file of a pattern) the
// name NAME in its folder; a '?' in NAME keeps the old name's character at
// its place, a '*' the rest of the old name's part ("REN *.TXT *.BAK").
// NAME is a name only, without drive or folder. Stops at the first file
// that cannot take its new name (one of that name exists).
CommandStatus run_rename(DosState& dos, std::string_view path, std::string_view name, CommandOutput& screen);

}  // namespace korvanta
