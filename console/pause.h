// The timed pause: counts changes of the BIOS tick counter (18.2 Hz), so the
// first tick is usually partial. No key shortens it.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr double kPauseSecondsMax = 86400;
// A pause this long or longer is announced to the frontend first.
inline constexpr double kAnnouncedPauseSeconds = 1;

// The number of tick changes a pause of `seconds` waits: seconds x 18.2065,
// halves rounded to the even neighbour. Outside 0-86400 (or not a number):
// error 5.
uint32_t pause_ticks(double seconds);

// Waits pause_ticks(seconds) changes of the tick counter at 0040:006C,
// keeping the counter up to date. Error 5 as pause_ticks, before any wait.
void pause_seconds(Machine& machine, double seconds);

}  // namespace korvanta
