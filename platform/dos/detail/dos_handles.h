// The DOS handle table's door for drives that make their own descriptors
// (disk images): the table itself lives with the files (dos_files.cpp).
// Internal to the DOS files.
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.h"

namespace korvanta::detail {

// Gives `entry` (its descriptor, device, access and drive set) a free
// handle of this program: 0 and the handle number, or 4 when the table is
// full (the entry's descriptor is then the caller's to close).
uint16_t adopt_handle(DosState& state, const HandleEntry& entry, uint16_t& handle);

}  // namespace korvanta::detail
