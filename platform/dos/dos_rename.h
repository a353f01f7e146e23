// Renaming a file on a mapped drive, with DOS's answers (function 56h):
// returns 0 or a DOS code; a device error is remembered as a critical error
// and the call returns 83.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_state.h"

namespace korvanta {

// Gives the file `from` names the name `to` names, in its folder or in
// another folder of the same drive, in one step: the file has one of the
// two names at every moment, and an existing file of the new name is never
// replaced. A missing file: 2; a missing folder of either name: 3; a
// folder, a device or anything but a plain file as `from`, an existing
// name or a device name as `to`, a folder whose owner may not write it, or
// the tools drive: 5; two drives: 17; a write-protected drive: critical
// error 0. The file's own attributes do not matter (a read-only file may
// be renamed).
uint16_t dos_rename_file(DosState& state, std::string_view from, std::string_view to);

}  // namespace korvanta
