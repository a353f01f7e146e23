// The open files a program hands over to the module that replaces it. Just
// before the exec the console's file table is written here, in the shared
// machine, for this very process; the module's console takes it back when
// it starts. The DOS handles and host descriptors behind the entries stay
// open across the exec, so each file goes on where the program left it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dos/dos_state.h"

namespace korvanta {

// DOS gives files the handles after its five devices: at most that many.
inline constexpr int kCarriedFileCount = kDosHandleCount - kFirstFileHandle;
inline constexpr int kCarriedReadAheadBytes = 128;

// One open file as the console keeps it.
struct CarriedFile {
  uint16_t number;    // the program's file number; 0: slot unused
  uint16_t handle;    // its DOS handle
  uint8_t mode;       // the console's open mode, as its number
  uint32_t position;  // the next byte the program reads
  uint32_t read_ahead_bytes;
  uint8_t read_ahead[kCarriedReadAheadBytes];
};

struct CarriedFiles {
  int32_t for_pid;  // the process whose next image takes them; 0: none
  CarriedFile files[kCarriedFileCount];
};

// Writes `files` for the image this process is about to exec; false (and
// nothing written) when they are more than the table holds.
bool carry_files(CarriedFiles& table, std::span<const CarriedFile> files);

// The files carried over to this process, once: the table is empty after
// the call. A table written for another process (a program the command
// interpreter started, say) is left alone and gives nothing.
std::vector<CarriedFile> take_carried_files(CarriedFiles& table);

// Forgets what carry_files wrote, when the exec did not happen.
void drop_carried_files(CarriedFiles& table);

}  // namespace korvanta
