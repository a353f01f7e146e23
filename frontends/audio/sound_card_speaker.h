// The PC speaker through the sound card: an SDL audio device at 48 kHz in
// blocks of 512 samples, fed from a SpeakerSchedule, so the tone queue's
// timing is the same whether a device plays or not (play never waits).
// SDL picks the device; SDL_AUDIODRIVER names another (dummy, disk).
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "frontends/audio/speaker_schedule.h"
#include "frontends/window/sdl_use.h"
#include "platform/bios/speaker.h"

namespace korvanta {

class SoundCardSpeaker : public SpeakerSink {
 public:
  struct Options {
    // Open with the device paused, until resume(): a test places its
    // entries before the first sample is taken.
    bool start_paused = false;
  };

  // Opens the sound device; `also` (not owned, may be null) hears every
  // entry too (the WAV recording). Null with `error` set when there is no
  // device; whatever the audio libraries print meanwhile is kept off stderr.
  static std::unique_ptr<SoundCardSpeaker> open(SpeakerSink* also, const Options& options, std::string& error);
  // Lets the last entry play out (at most half a second), then closes.
  ~SoundCardSpeaker() override;
  SoundCardSpeaker(const SoundCardSpeaker&) = delete;
  SoundCardSpeaker& operator=(const SoundCardSpeaker&) = delete;

  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override;
  void resume();

 private:
  SoundCardSpeaker(SpeakerSink* also) : also_(also) {}
  static void fill(void* self, Uint8* stream, int bytes);

  SdlUse audio_;  // let go last
  SpeakerSink* also_;
  SpeakerSchedule schedule_;
  SDL_AudioDeviceID device_ = 0;
};

// The sound card speaker for the launcher: null with `error` set (one
// plain line) when no device opens; the speaker is silent then.
std::unique_ptr<SpeakerSink> open_sound_card_speaker(SpeakerSink* also, std::string& error);

}  // namespace korvanta
