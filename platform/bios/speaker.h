// Hears the PC speaker: one call per tone queue entry as it begins to sound.
#pragma once

#include <cstdint>

namespace korvanta {

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  // The speaker sounds 1193182 / `divisor` Hz (0: silent) from `start_pit`
  // for `duration_pit` ticks of the PIT clock. Called in time order, with
  // the tone queue locked: it must not block.
  virtual void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) = 0;
};

}  // namespace korvanta
