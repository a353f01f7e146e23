#include "frontends/audio/speaker_schedule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint64_t kStartPit = 5'000'000;

// The sample a PIT distance gives at 48 kHz, rounded down.
uint64_t samples_for(uint64_t pit) { return pit * kSoundSampleRateHz / kPitHz; }

struct Run {
  uint64_t start, end;
};

// The stretches of non-zero samples.
std::vector<Run> sounding_runs(const std::vector<int16_t>& samples) {
  std::vector<Run> runs;
  for (uint64_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (runs.empty() || runs.back().end != i) runs.push_back({i, i});
    runs.back().end = i + 1;
  }
  return runs;
}

struct ScheduleFixture : ::testing::Test {
  // Renders `count` samples in the device's blocks.
  void render(uint64_t count) {
    std::vector<int16_t> block(kSoundBlockSamples);
    for (uint64_t done = 0; done < count; done += kSoundBlockSamples) {
      schedule.render(block);
      samples.insert(samples.end(), block.begin(), block.end());
    }
  }
  SpeakerSchedule schedule;
  std::vector<int16_t> samples;
};

TEST_F(ScheduleFixture, EntriesGoWhereTheirPitTimeSaysAfterALeadForTheFirst) {
  // C, a silence, D: the tune's first notes, as the tone queue plays them.
  schedule.place(1129, kStartPit, 16 * kPitTicksPerSoundTick);
  schedule.place(0, kStartPit + 16 * kPitTicksPerSoundTick, 2 * kPitTicksPerSoundTick);
  schedule.place(1004, kStartPit + 18 * kPitTicksPerSoundTick, 16 * kPitTicksPerSoundTick);
  render(6000);
  const auto runs = sounding_runs(samples);
  ASSERT_EQ(runs.size(), 2u);
  const uint64_t first = kSoundLeadSamples;
  EXPECT_EQ(runs[0].start, first);
  EXPECT_EQ(runs[0].end, first + samples_for(16 * kPitTicksPerSoundTick));
  EXPECT_EQ(runs[1].start, first + samples_for(18 * kPitTicksPerSoundTick));
  EXPECT_EQ(runs[1].end, first + samples_for(34 * kPitTicksPerSoundTick));
  EXPECT_EQ(schedule.scheduled_end_sample(), runs[1].end);
}

TEST_F(ScheduleFixture, AGapWhileSoundingKeepsPitTimeAndSilenceStartsAnew) {
  schedule.place(1492, kStartPit, 144 * kPitTicksPerSoundTick);  // the beep, 0.25 s
  render(1024);
  // Queued into an empty queue 10 ticks after the beep ended: still ahead
  // of the device, so placed by the PIT.
  schedule.place(1492, kStartPit + 154 * kPitTicksPerSoundTick, 8 * kPitTicksPerSoundTick);
  render(20'000);
  // Long after everything played: the sound starts a lead after the device.
  const uint64_t rendered = schedule.rendered_samples();
  schedule.place(1492, kStartPit + 10'000 * kPitTicksPerSoundTick, 8 * kPitTicksPerSoundTick);
  render(2048);
  const auto runs = sounding_runs(samples);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[1].start, kSoundLeadSamples + samples_for(154 * kPitTicksPerSoundTick));
  EXPECT_EQ(runs[2].start, rendered + kSoundLeadSamples);
}

TEST_F(ScheduleFixture, SilencesGapsAndTonesNoSampleRateHoldsAreZero) {
  schedule.place(0, kStartPit, 20 * kPitTicksPerSoundTick);
  schedule.place(20, kStartPit + 20 * kPitTicksPerSoundTick, 20 * kPitTicksPerSoundTick);  // 59.7 kHz
  schedule.place(54, kStartPit + 40 * kPitTicksPerSoundTick,
                 20 * kPitTicksPerSoundTick);  // 22.1 kHz, below half the rate
  render(8192);
  const auto runs = sounding_runs(samples);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].start, kSoundLeadSamples + samples_for(40 * kPitTicksPerSoundTick));
}

TEST_F(ScheduleFixture, EachToneRampsUpAndDownWithoutAClick) {
  schedule.place(1129, kStartPit, 16 * kPitTicksPerSoundTick);
  schedule.place(903, kStartPit + 16 * kPitTicksPerSoundTick,
                 16 * kPitTicksPerSoundTick);  // straight on, no silence between
  render(4096);
  const uint64_t start = kSoundLeadSamples;
  const uint64_t boundary = start + samples_for(16 * kPitTicksPerSoundTick);
  const uint64_t end = start + samples_for(32 * kPitTicksPerSoundTick);
  auto peak = [&](uint64_t from, uint64_t to) {
    int value = 0;
    for (uint64_t i = from; i < to; ++i) value = std::max(value, std::abs(int{samples[i]}));
    return value;
  };
  // A tone's outermost samples are near silence and its level rises over
  // the ramp, on both sides of the boundary between the tones too.
  for (uint64_t edge : {start, boundary}) {
    EXPECT_LE(peak(edge, edge + 1), kSoundAmplitude / 50) << edge;
    EXPECT_LT(peak(edge, edge + 6), kSoundAmplitude / 6) << edge;
  }
  for (uint64_t edge : {boundary, end}) {
    EXPECT_LE(peak(edge - 1, edge), kSoundAmplitude / 50) << edge;
    EXPECT_LT(peak(edge - 6, edge), kSoundAmplitude / 6) << edge;
  }
  EXPECT_GE(peak(start + kSoundRampSamples, boundary - kSoundRampSamples), kSoundAmplitude * 9 / 10);
  EXPECT_LE(peak(start, end), kSoundAmplitude * 11 / 10);
  EXPECT_EQ(peak(end, samples.size()), 0);
}

TEST_F(ScheduleFixture, AFullScheduleDropsEntriesInsteadOfWaiting) {
  for (uint64_t i = 0; i < 100; ++i) schedule.place(1129, kStartPit + i * kPitTicksPerSoundTick, kPitTicksPerSoundTick);
  // Sixty-four entries of one tick each fit.
  EXPECT_EQ(schedule.scheduled_end_sample(), kSoundLeadSamples + samples_for(64 * kPitTicksPerSoundTick));
}

}  // namespace
}  // namespace korvanta
