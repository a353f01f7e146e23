// The PC loudspeaker as the programs use it: the beep, tune texts and the
// wait for the tone queue to drain. Tones are queued and played by the
// platform's tone queue in the background; nothing here waits for a tone
// except a full queue, a tune in foreground mode and wait_drained.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/tune_text.h"
#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr uint16_t kBeepDivisor = 1492;    // about 800 Hz
inline constexpr uint32_t kBeepSoundTicks = 144;  // about 0.25 s
// A foreground tune returns once its last entry has this much left to play.
inline constexpr uint32_t kForegroundTailSoundTicks = 10;

// One per program: tempo, note length and tune mode carry over from one
// tune text to the next. Does not own the machine.
class Sound {
 public:
  explicit Sound(Machine& machine) : machine_(machine) {}

  // Queues the beep tone and returns at once (or when a full queue has
  // made room for it).
  void beep();
  // Reads the whole tune text, then queues its notes; in foreground mode
  // waits until only the last entry sounds with at most 10 ticks left.
  // A text outside the tune subset raises error 5 and queues nothing.
  void play_tune(std::string_view tune_text);
  // Waits until every queued tone has played and the speaker is off: the
  // program end and running a command.
  void wait_drained();

  const TuneSettings& tune_settings() const { return tune_settings_; }

 private:
  Machine& machine_;
  TuneSettings tune_settings_;
};

}  // namespace korvanta
