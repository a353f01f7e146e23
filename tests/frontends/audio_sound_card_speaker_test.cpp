#include "frontends/audio/sound_card_speaker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "frontends/headless/wav_recorder.h"
#include "platform/pc_constants.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

constexpr uint64_t kTick = kPitTicksPerSoundTick;
// The signal tune "MBT120L64CDEFGAB": seven notes of 18 ticks, each a tone
// of 16 ticks and a silence of 2.
constexpr uint16_t kTuneDivisors[] = {1129, 1004, 903, 847, 753, 677, 602};
constexpr uint64_t kToneTicks = 16;
constexpr uint64_t kNoteTicks = 18;

std::vector<int16_t> read_samples(const std::string& path, std::size_t skip_bytes) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples;
  for (std::size_t at = skip_bytes; at + 1 < bytes.size(); at += 2) {
    samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
  }
  return samples;
}

// One tone as heard in a recording: where it sounds (in seconds) and the
// period its zero crossings give.
struct HeardTone {
  double start_s, end_s, period_s;
};

// Stretches of sound apart by more than `gap` zero samples, measured.
std::vector<HeardTone> heard_tones(const std::vector<int16_t>& samples, double rate_hz) {
  constexpr std::size_t kGap = 32;
  std::vector<HeardTone> tones;
  std::size_t i = 0;
  while (i < samples.size()) {
    if (samples[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t end = i + 1, zeros = 0;
    for (++i; i < samples.size() && zeros <= kGap; ++i) {
      zeros = samples[i] == 0 ? zeros + 1 : 0;
      if (samples[i] != 0) end = i + 1;
    }
    // Zero crossings, placed between samples by the straight line through them.
    std::vector<double> crossings;
    int last_sign = 0;
    double last_value = 0;
    std::size_t last_at = start;
    for (std::size_t k = start; k < end; ++k) {
      const int sign = samples[k] > 0 ? 1 : samples[k] < 0 ? -1 : 0;
      if (sign == 0) continue;
      if (last_sign != 0 && sign != last_sign) {
        const double value = samples[k];
        crossings.push_back(static_cast<double>(last_at) +
                            static_cast<double>(k - last_at) * last_value / (last_value - value));
      }
      last_sign = sign;
      last_value = samples[k];
      last_at = k;
    }
    double period = 0;
    if (crossings.size() >= 2) {
      period = 2 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1) / rate_hz;
    }
    tones.push_back({static_cast<double>(start) / rate_hz, static_cast<double>(end) / rate_hz, period});
  }
  return tones;
}

struct SoundCardFixture : ::testing::Test {
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
  TempFolder temp_folder{"korvanta-sound-card"};
  std::string folder = temp_folder.string();
};

TEST_F(SoundCardFixture, TheSignalTuneSoundsAsTheWavRecordingHasIt) {
  // SDL's disk driver writes the device's samples to a file, a few times
  // faster than real time.
  const std::string raw = folder + "/sound.raw", wav = folder + "/sound.wav";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "2", 1);
  std::string error;
  auto recorder = WavRecorder::open(wav, true, error);
  ASSERT_TRUE(recorder) << error;
  {
    auto speaker = SoundCardSpeaker::open(recorder.get(), {.start_paused = true}, error);
    ASSERT_TRUE(speaker) << error;
    uint64_t pit = 3'000'000;
    for (uint16_t divisor : kTuneDivisors) {
      speaker->play(divisor, pit, kToneTicks * kTick);
      speaker->play(0, pit + kToneTicks * kTick, (kNoteTicks - kToneTicks) * kTick);
      pit += kNoteTicks * kTick;
    }
    speaker->resume();
  }  // plays out

  const auto card = heard_tones(read_samples(raw, 0), kSoundSampleRateHz);
  const auto recording = heard_tones(read_samples(wav, kWavHeaderBytes), kWavSampleRateHz);
  ASSERT_EQ(card.size(), std::size(kTuneDivisors));
  ASSERT_EQ(recording.size(), std::size(kTuneDivisors));
  const double card_sample_s = 1.0 / kSoundSampleRateHz, wav_sample_s = 1.0 / kWavSampleRateHz;
  const double tick_s = static_cast<double>(kTick) / kPitHz;
  for (std::size_t n = 0; n < card.size(); ++n) {
    SCOPED_TRACE("note " + std::to_string(n + 1) + ", divisor " + std::to_string(kTuneDivisors[n]));
    // Where each note starts after the first, and how long it sounds: the
    // tone queue's times, on the sample clock.
    const double start_s = static_cast<double>(n * kNoteTicks) * tick_s;
    const double length_s = static_cast<double>(kToneTicks) * tick_s;
    EXPECT_NEAR(card[n].start_s - card[0].start_s, start_s, card_sample_s);
    EXPECT_NEAR(recording[n].start_s - recording[0].start_s, start_s, wav_sample_s);
    EXPECT_NEAR(card[n].end_s - card[n].start_s, length_s, card_sample_s);
    EXPECT_NEAR(recording[n].end_s - recording[n].start_s, length_s, wav_sample_s);
    // 1193182 / divisor Hz, one as the other.
    const double period_s = static_cast<double>(kTuneDivisors[n]) / kPitHz;
    EXPECT_NEAR(card[n].period_s, period_s, card_sample_s / 10);
    EXPECT_NEAR(card[n].period_s, recording[n].period_s, card_sample_s / 10);
  }
}

TEST_F(SoundCardFixture, WithoutADeviceOpeningFailsWithOnePlainLine) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::string error;
  EXPECT_FALSE(open_sound_card_speaker(nullptr, error));
  EXPECT_NE(error.find("silent"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

}  // namespace
}  // namespace korvanta
