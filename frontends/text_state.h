// What a text frame depends on, as one array a frontend compares with the
// one it saw last: the mode, the cursor position and shape, then the 80x25
// cells with their attributes. The terminal draws a text frame only when it
// changed; the terminal and the window look at it at each empty key poll,
// where a program's own store into text memory, which marks nothing, is
// caught before the program waits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/machine/screen_snapshot.h"

namespace korvanta {

inline constexpr size_t kTextStateHeader = 5;
inline constexpr size_t kTextStateBytes = kTextStateHeader + kTextScreenBytes;
using TextState = std::array<uint8_t, kTextStateBytes>;

// From a frontend thread's consistent copy of the screen.
TextState text_state(const ScreenSnapshot& snapshot);
// Read by the program's own thread, which is the screen's writer.
TextState text_state(const Machine& machine);

}  // namespace korvanta
