/*
 * Queues beeps and parsed tunes through a ToneQueue built anew for each call; only the tune
 * settings carry over.
 */
#include "console/sound.h"

#include "console/error.h"
#include "platform/bios/tone_queue.h"

namespace korvanta {

void Sound::beep() { ToneQueue(machine_).push(kBeepDivisor, kBeepSoundTicks); }

// Settings are stored only once the whole text has parsed, so a rejected text leaves them
// unchanged; after one "MB", later tunes skip the tail wait too.
void Sound::play_tune(std::string_view tune_text) {
  auto tune = parse_tune_text(tune_text, tune_settings_);
  if (!tune) raise_error(error::kInvalidArgument);
  tune_settings_ = tune->settings;
  ToneQueue tones(machine_);
  for (const TuneStep& step : tune->steps) tones.push(step.divisor, step.duration_sound_ticks);
  if (!tune_settings_.background) tones.wait_last_remaining_at_most(kForegroundTailSoundTicks);
}

void Sound::wait_drained() { ToneQueue(machine_).wait_empty(); }

}  // namespace korvanta
