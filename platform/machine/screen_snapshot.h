// The reader side of the screen's sequence count (the rule is written in
// platform/machine/machine_state.h): a frontend thread, in any process of the
// session, copies what the screen shows in one piece, never half of a
// write of the running program.
#pragma once

#include <array>
#include <cstdint>

#include "platform/bios/video.h"
#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr int kTextScreenBytes = 2 * kTextRows * kTextColumns;

// Everything a frontend draws from. Large (the planes): keep one and reuse it.
struct ScreenSnapshot {
  uint8_t mode = 0;         // BIOS video mode
  CursorPosition cursor{};  // page 0, counted from 0
  uint16_t cursor_shape = 0;
  // The 80x25 cells of the mode's text memory: character, then attribute.
  std::array<uint8_t, kTextScreenBytes> text{};
  // Palette, border and colour table always; the planes only in the
  // 640x480 mode (otherwise left as they were).
  VgaState vga{};
  // The machine's change count the copy shows at least.
  uint32_t change_sequence = 0;
  // The screen's write count the copy was taken at (platform/machine/machine_state.h).
  uint32_t screen_writes = 0;

  uint8_t character(int row, int column) const { return text[2 * (row * kTextColumns + column)]; }
  uint8_t attribute(int row, int column) const { return text[2 * (row * kTextColumns + column) + 1]; }
};

// Takes consistent copies. A writer killed in the middle of a write leaves
// the count odd until the next write; the reader then waits a little and
// takes the screen as that writer left it, which is what the screen shows.
class ScreenReader {
 public:
  void take(const Machine& machine, ScreenSnapshot& snapshot);
  // True when no write of the screen began since `snapshot` was taken: a
  // copy taken now would be the same. One load, no copy.
  static bool unwritten_since(const Machine& machine, const ScreenSnapshot& snapshot) {
    return machine.state().screen_writes.load(std::memory_order_acquire) == snapshot.screen_writes;
  }

 private:
  uint32_t abandoned_ = 0;  // an odd count no writer finished (0: none)
};

}  // namespace korvanta
