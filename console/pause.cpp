#include "console/pause.h"

#include <cmath>

#include "console/error.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"

namespace korvanta {

uint32_t pause_ticks(double seconds) {
  // Written so that a NaN fails the test as well.
  if (!(seconds >= 0 && seconds <= kPauseSecondsMax)) raise_error(error::kInvalidArgument);
  double exact = seconds * kBiosTicksPerSecond;
  double whole = std::floor(exact);
  double rest = exact - whole;
  // An exact 2.5 stays at 2, while 3.5 becomes 4.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2) != 0)) whole += 1;
  return static_cast<uint32_t>(whole);
}

void pause_seconds(Machine& machine, double seconds) {
  uint32_t ticks = pause_ticks(seconds);
  if (seconds >= kAnnouncedPauseSeconds) {
    if (Frontend* frontend = machine.frontend()) frontend->on_pause(machine, ticks);
  }
  Clock clock(machine);
  // A pause that rounds to 0 ticks, such as 0.02 seconds, returns without waiting.
  for (uint32_t passed = 0; passed < ticks; ++passed) {
    uint32_t seen = clock.refresh_bios_tick_count();
    while (clock.refresh_bios_tick_count() == seen) clock.wait_next_bios_tick();
  }
}

}  // namespace korvanta
