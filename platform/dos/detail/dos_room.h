// The room a drive with a configured free space has left: what it reported
// at the start less what writes have taken since. Internal to the DOS files.
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.h"

namespace korvanta::detail {

inline uint64_t room_left(const DriveEntry& drive) {
  return drive.used_bytes < drive.free_bytes ? drive.free_bytes - drive.used_bytes : 0;
}

inline void take_room(DriveEntry& drive, uint64_t bytes) {
  if (drive.free_bytes_set) drive.used_bytes += bytes;
}

// Deleting or cutting a file gives its bytes back, never more than were taken.
inline void give_back_room(DriveEntry& drive, uint64_t bytes) {
  if (drive.free_bytes_set) drive.used_bytes = bytes < drive.used_bytes ? drive.used_bytes - bytes : 0;
}

}  // namespace korvanta::detail
