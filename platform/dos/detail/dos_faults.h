// How the drives fail: injected faults, critical errors and host errors in
// DOS's terms. Internal to the DOS files and folders.
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.h"

namespace korvanta::detail {

enum class IoDirection : uint8_t { read, write };

// Remembers `code` as the critical error met on `drive` (the handler answers
// "ignore") and returns DOS code 83 for the failing call.
uint16_t record_critical(DosState& state, uint8_t drive, uint8_t code);

// True when the drive has a fault of `kind` for everything done on it.
bool fault_always(const DriveEntry& drive, FaultKind kind);
// True when a fault of `kind` holds for the open numbered `open_number`.
bool fault_for_open(const DriveEntry& drive, FaultKind kind, uint32_t open_number);

// A host error as DOS reports it. Write protection (EROFS) and unreadable
// or unwritable media (EIO) become critical errors 0, 11 (reading) and 10
// (writing); a vanished medium is not ready. ENOENT gives `missing_code`.
uint16_t dos_code_of_errno(DosState& state, uint8_t drive, int host_errno, IoDirection direction,
                           uint16_t missing_code);

}  // namespace korvanta::detail
