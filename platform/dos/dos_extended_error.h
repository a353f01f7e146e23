// DOS's extended error codes, in the numbering of function 59h: the code of
// a failed call as it stands (4 too many open files, 5 access denied, 15
// invalid drive ...), a critical error as 19 + its code (19 a
// write-protected disk, 21 a drive not ready, 29 a write fault, 30 a read
// fault), and 39 for a disk too full for what was written. The command
// interpreter ends with the code of what its last command met, so that the
// program that ran the command line can tell what went wrong.
#pragma once

#include <cstdint>

namespace korvanta::extended_error {

inline constexpr uint16_t kFirstCritical = 19;
inline constexpr uint16_t kLastCritical = kFirstCritical + 15;
inline constexpr uint16_t kDiskFull = 39;

constexpr uint16_t of_critical(uint8_t critical_code) { return static_cast<uint16_t>(kFirstCritical + critical_code); }

}  // namespace korvanta::extended_error
