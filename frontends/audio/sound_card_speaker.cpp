/*
 * Plays speaker entries through an SDL audio device. play() puts an entry on the schedule from the
 * caller's thread, and SDL's audio thread draws samples from the same schedule through fill(). The
 * destructor waits for the device to catch up with the last placed entry before it closes it.
 */
#include "frontends/audio/sound_card_speaker.h"

#include <chrono>
#include <thread>

#include "frontends/window/quiet_stderr.h"

namespace korvanta {
namespace {

constexpr std::chrono::milliseconds kLastEntryWait{500};
constexpr std::chrono::milliseconds kDrainPoll{5};

}  // namespace

std::unique_ptr<SoundCardSpeaker> SoundCardSpeaker::open(SpeakerSink* also, const Options& options,
                                                         std::string& error) {
  // The constructor is private, so make_unique cannot reach it. When open fails, the destructor
  // still runs, but nothing was placed (0 samples rendered, end at 0), so it does not wait.
  std::unique_ptr<SoundCardSpeaker> speaker(new SoundCardSpeaker(also));
  QuietStderr quiet;
  const std::string silent = "no sound device, the speaker stays silent: ";
  if (!speaker->audio_.start(SDL_INIT_AUDIO, silent, error)) return nullptr;
  SDL_AudioSpec wanted{};
  wanted.freq = static_cast<int>(kSoundSampleRateHz);
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kSoundBlockSamples;
  wanted.callback = &SoundCardSpeaker::fill;
  // The object stays at this heap address when the unique_ptr moves, so the audio thread's pointer
  // holds until the destructor closes the device.
  wanted.userdata = speaker.get();
  // SDL converts to whatever the device takes.
  speaker->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (speaker->device_ == 0) {
    error = silent + SDL_GetError();
    return nullptr;
  }
  // SDL opens a device paused; fill() is not called before this.
  if (!options.start_paused) SDL_PauseAudioDevice(speaker->device_, 0);
  return speaker;
}

SoundCardSpeaker::~SoundCardSpeaker() {
  // The program's end waited for the tone queue by the PIT; the device
  // plays a lead behind it.
  const auto give_up = std::chrono::steady_clock::now() + kLastEntryWait;
  // A paused device would not move the sample clock, so its entries are not waited for.
  while (SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING &&
         schedule_.rendered_samples() < schedule_.scheduled_end_sample() &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(kDrainPoll);
  }
  // Closing ends the callbacks, so it must come before schedule_ is destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SoundCardSpeaker::play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  schedule_.place(divisor, start_pit, duration_pit);
  // Passed on even when the schedule dropped the entry.
  if (also_ != nullptr) also_->play(divisor, start_pit, duration_pit);
}

void SoundCardSpeaker::resume() { SDL_PauseAudioDevice(device_, 0); }

void SoundCardSpeaker::fill(void* self, Uint8* stream, int bytes) {
  auto* speaker = static_cast<SoundCardSpeaker*>(self);
  // SDL counts bytes: 512 mono samples arrive as 1024.
  speaker->schedule_.render(
      std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(bytes) / sizeof(int16_t)));
}

std::unique_ptr<SpeakerSink> open_sound_card_speaker(SpeakerSink* also, std::string& error) {
  return SoundCardSpeaker::open(also, SoundCardSpeaker::Options{}, error);
}

}  // namespace korvanta
