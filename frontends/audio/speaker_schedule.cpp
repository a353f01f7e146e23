#include "frontends/audio/speaker_schedule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// The polyBLEP residual of a unit step at phase 0, for a sample at phase
// `t` of a wave that moves `dt` of a period each sample.
double poly_blep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

// Rises from near 0 to 1 over the ramp as a quarter sine: it starts with
// the tone's first sample (so the first and the last sample still sound)
// and meets full level without a bend.
double ramp_gain(uint64_t samples_in) {
  if (samples_in >= static_cast<uint64_t>(kSoundRampSamples)) return 1.0;
  const double x = (static_cast<double>(samples_in) + 0.5) / kSoundRampSamples;
  return std::sin(0.5 * std::numbers::pi * x);
}

}  // namespace

double SpeakerSchedule::tone_sample(uint16_t divisor, uint64_t since_start, uint64_t since_heard, uint64_t until_end) {
  if (divisor == 0 || until_end == 0) return 0.0;
  // Cycles of the wave per sample; a tone at or above half the sample rate
  // cannot be represented (and no ear hears it).
  const double dt = static_cast<double>(kPitHz) / (static_cast<double>(divisor) * kSoundSampleRateHz);
  if (dt >= 0.5) return 0.0;
  // The wave starts high at the entry's first sample, as the PIT's output
  // does when the speaker is switched on.
  const double t = std::fmod(static_cast<double>(since_start) * dt, 1.0);
  double value = t < 0.5 ? 1.0 : -1.0;
  // The first rise comes out of silence and the ramp: no step to smooth.
  if (since_start > 0 || t >= dt) value += poly_blep(t, dt);
  value -= poly_blep(std::fmod(t + 0.5, 1.0), dt);
  return value * std::min(ramp_gain(since_heard), ramp_gain(until_end - 1));
}

uint64_t SpeakerSchedule::sample_for_pit(uint64_t pit) const {
  const uint64_t since = pit - anchor_pit_;
  // Whole seconds apart from the rest, so the product cannot overflow.
  return anchor_sample_ + since / kPitHz * kSoundSampleRateHz + since % kPitHz * kSoundSampleRateHz / kPitHz;
}

void SpeakerSchedule::place(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  const uint64_t rendered = rendered_samples();
  // After silence (nothing left to play) the sound starts anew, a lead
  // after what the device has; while entries follow one another, each goes
  // where the PIT says.
  if (!anchored_ || last_end_sample_ <= rendered || start_pit < anchor_pit_) {
    anchored_ = true;
    anchor_pit_ = start_pit;
    anchor_sample_ = rendered + kSoundLeadSamples;
  }
  ScheduledTone tone{sample_for_pit(start_pit), sample_for_pit(start_pit + duration_pit), divisor};
  tone.start_sample = std::max(tone.start_sample, last_end_sample_);
  if (tone.end_sample <= tone.start_sample) return;
  if (tone.start_sample > rendered + kSoundMaxAheadSamples) return;
  if (push(tone)) last_end_sample_ = tone.end_sample;
}

bool SpeakerSchedule::push(const ScheduledTone& tone) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kCapacity) return false;
  ring_[tail % kCapacity] = tone;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool SpeakerSchedule::pop(ScheduledTone& tone) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  tone = ring_[head % kCapacity];
  head_.store(head + 1, std::memory_order_release);
  return true;
}

void SpeakerSchedule::render(std::span<int16_t> out) {
  uint64_t sample = rendered_.load(std::memory_order_relaxed);
  for (int16_t& value : out) {
    // Entries that ended before this sample are over (a late one unheard).
    while (!playing_ || current_.end_sample <= sample) {
      if (!pop(current_)) {
        playing_ = false;
        break;
      }
      playing_ = true;
      ramp_from_sample_ = std::max(current_.start_sample, sample);
    }
    value = 0;
    if (playing_ && sample >= current_.start_sample) {
      const double level = tone_sample(current_.divisor, sample - current_.start_sample, sample - ramp_from_sample_,
                                       current_.end_sample - sample);
      value = static_cast<int16_t>(std::lround(level * kSoundAmplitude));
    }
    ++sample;
  }
  rendered_.store(sample, std::memory_order_release);
}

}  // namespace korvanta
