// The installer's direct dealings with the machine, through interrupt
// calls with register values: the break-key vectors, the equipment list,
// the allocation and free-space queries, the type-ahead flush, the shift
// state and the drive selection; and the signal tune.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "installer/installer_state.h"

namespace korvanta {

inline constexpr std::string_view kSignalTune = "MBT120L64CDEFGAB";

// Sectors per cluster the free-space query gives for a drive DOS does not
// know.
inline constexpr uint32_t kInvalidDriveSectors = 65535;

// Saves the Ctrl-C (23h) and Ctrl-Break (1Bh) vectors through DOS function
// 35h and points both at a CFh byte in the program's data (function 25h).
void suppress_break_keys(Console& console, InstallerState& state);
// Puts back the two saved vectors, 23h first, through DOS function 25h.
void restore_break_keys(Console& console, const InstallerState& state);

// Bit 0 of the BIOS equipment word (interrupt 11h).
bool diskette_drive_present(Console& console);

// DOS function 1Ch for the current drive: sets the invalid-source-drive
// mark when the sectors per cluster are FFh, clears it otherwise.
void query_source_drive(Console& console, InstallerState& state);

struct FreeSpace {
  uint32_t sectors_per_cluster;  // 65535 for a drive DOS does not know
  double free_bytes;             // available clusters x sectors x bytes
};
// DOS function 36h for drive number `drive_number` (0 current, 1 A:, ...).
FreeSpace query_free_space(Console& console, int32_t drive_number);

// DOS function 0Ch with no input function: the keyboard buffer is emptied.
void flush_type_ahead(Console& console);
// BIOS keyboard function 02h: true while Ctrl (bit 2) or Alt (bit 3) is held.
bool ctrl_or_alt_held(Console& console);

// DOS function 0Eh: drive `drive` (0 = A:) becomes the current drive.
void select_current_drive(Console& console, int32_t drive);

// Queues the signal tune and returns at once; it plays in the background.
void play_signal_tune(Console& console);

}  // namespace korvanta
