// The codes of the title-picture format: a byte C1h-FFh repeats the byte
// after it (byte - C0h) times, 1 to 63; any byte 00h-C0h stands for itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvanta {

inline constexpr uint8_t kLiteralHighest = 0xC0;  // C0h is still a literal
inline constexpr uint8_t kRunCodeBase = 0xC0;     // run code = C0h + count
inline constexpr int kRunLongest = 63;

// A title-picture file starts with its own 12-byte name, "KORV_001.DAT".
inline constexpr size_t kOwnNameBytes = 12;

constexpr bool is_run_code(uint8_t byte) { return byte > kLiteralHighest; }

}  // namespace korvanta
