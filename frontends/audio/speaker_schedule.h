// The PC speaker on a sound card's sample clock. Each tone queue entry is
// placed at the sample its PIT time gives (never at the wall time it
// arrives): the first entry after silence a short lead after the samples
// already handed to the device, every later one by its PIT distance from
// that first. The device's thread renders the schedule: square waves of
// 1193182 / divisor Hz with band-limited edges (polyBLEP), a short quarter
// sine ramp at the start and the end of each tone so that no entry
// clicks, and zero samples for silences and gaps.
//
// One producer (the tone queue's callers, one at a time under its lock)
// and one consumer (the audio thread); neither ever waits for the other.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace korvanta {

inline constexpr uint32_t kSoundSampleRateHz = 48000;
inline constexpr int kSoundBlockSamples = 512;  // 10.7 ms
inline constexpr int16_t kSoundAmplitude = 8000;
inline constexpr int kSoundRampSamples = 72;  // 1.5 ms
// Covers one block the device may already hold beyond the samples counted
// as rendered, and a late wake-up of the tone queue's thread.
inline constexpr int kSoundLeadSamples = 720;  // 15 ms
// An entry further ahead than this (a virtual clock that runs ahead of the
// sound) is not played.
inline constexpr uint64_t kSoundMaxAheadSamples = 2 * kSoundSampleRateHz;

// One entry on the sample clock: samples [start, end).
struct ScheduledTone {
  uint64_t start_sample = 0;
  uint64_t end_sample = 0;
  uint16_t divisor = 0;  // 0: silence
};

class SpeakerSchedule {
 public:
  // Places the entry that sounds 1193182 / `divisor` Hz (0: silence) from
  // PIT time `start_pit` for `duration_pit`; entries come in time order.
  // Never blocks: an entry that finds the schedule full is dropped.
  void place(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit);

  // Fills `out` with the next samples and moves the sample clock past them.
  void render(std::span<int16_t> out);

  // The samples rendered so far (the consumer's clock).
  uint64_t rendered_samples() const { return rendered_.load(std::memory_order_acquire); }
  // Where the last placed entry ends on the sample clock; 0 before any.
  uint64_t scheduled_end_sample() const { return last_end_sample_; }

  // The value, in [-1, 1], of a tone's sample `since_start` samples after
  // its start, `since_heard` after the first sample that was rendered of it
  // (the same unless it came late) and `until_end` before its end.
  static double tone_sample(uint16_t divisor, uint64_t since_start, uint64_t since_heard, uint64_t until_end);

 private:
  bool push(const ScheduledTone& tone);
  bool pop(ScheduledTone& tone);
  uint64_t sample_for_pit(uint64_t pit) const;

  static constexpr uint32_t kCapacity = 64;
  std::array<ScheduledTone, kCapacity> ring_{};
  std::atomic<uint32_t> head_{0};  // next to pop; written by the consumer
  std::atomic<uint32_t> tail_{0};  // next to push; written by the producer
  std::atomic<uint64_t> rendered_{0};

  // Producer state.
  bool anchored_ = false;
  uint64_t anchor_pit_ = 0;
  uint64_t anchor_sample_ = 0;
  uint64_t last_end_sample_ = 0;

  // Consumer state.
  bool playing_ = false;
  ScheduledTone current_;
  uint64_t ramp_from_sample_ = 0;  // where the current tone began to be heard
};

}  // namespace korvanta
