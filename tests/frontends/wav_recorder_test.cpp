/*
 * Plays tones into a WAV file and reads the file back to check the header, the sample positions
 * and the wave itself. Times are given in PIT ticks and mapped to samples at 44100 Hz; a gap
 * before an entry becomes silence, and what is already recorded stays. The file is read while its
 * recorder is still open, so a finished play() call has to leave a complete file with matching
 * sizes. Further tests cover several recorders on one file and paths that must be replaced or
 * refused.
 */
#include "frontends/headless/wav_recorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/pc_constants.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

uint32_t get32(const std::vector<uint8_t>& bytes, std::size_t at) {
  // The bytes are little-endian. The last one is widened first, since 80h or more shifted by 24
  // would not fit a signed int. The caller ensures that four bytes exist at this offset.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

struct Recording {
  uint32_t riff_bytes;
  uint32_t data_bytes;
  std::size_t file_bytes;
  std::vector<int16_t> samples;
};

Recording read_recording(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Recording recording{};
  recording.file_bytes = bytes.size();
  // A file too short for a header keeps zero sizes and no samples, which expect_valid() then
  // rejects, because its length minus the header is not zero.
  if (bytes.size() < kWavHeaderBytes) return recording;
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(get32(bytes, 24), 44100u);        // sample rate
  EXPECT_EQ(bytes[22] | bytes[23] << 8, 1);   // mono
  EXPECT_EQ(bytes[34] | bytes[35] << 8, 16);  // bits per sample
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  recording.riff_bytes = get32(bytes, 4);
  recording.data_bytes = get32(bytes, 40);
  // The bound drops an odd last byte instead of reading past the end.
  for (std::size_t at = kWavHeaderBytes; at + 1 < bytes.size(); at += 2) {
    // The two bytes are joined first and then taken as signed, which gives the negative half of
    // the wave its sign.
    recording.samples.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
  }
  return recording;
}

// The header must describe exactly what the file holds.
void expect_valid(const Recording& recording) {
  // The RIFF size leaves out the eight bytes of its own tag and size field.
  EXPECT_EQ(recording.riff_bytes, recording.file_bytes - 8);
  EXPECT_EQ(recording.data_bytes, recording.file_bytes - kWavHeaderBytes);
}

// The range excludes to and is not checked against the vector, so the tests assert the sample
// count first.
bool all_silent(const std::vector<int16_t>& samples, uint64_t from, uint64_t to) {
  for (uint64_t i = from; i < to; ++i) {
    if (samples[i] != 0) return false;
  }
  return true;
}

// Counts steps between neighbours inside the range; the step into the first sample is not
// included. A square wave has two per period.
int level_changes(const std::vector<int16_t>& samples, uint64_t from, uint64_t to) {
  int changes = 0;
  for (uint64_t i = from + 1; i < to; ++i) changes += samples[i] != samples[i - 1];
  return changes;
}

// PIT time of a tenth of a second, and the sample it falls on.
uint64_t tenths(uint64_t count) { return kPitHz * count / 10; }
// Uses the recorder's own conversion, so the expected positions share its rounding.
uint64_t sample(uint64_t count) { return wav_sample_for_pit(tenths(count)); }

class WavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.string();
    path_ = folder_ + "/speaker.wav";
  }
  // True starts an empty recording, false carries on with the one at the path. On failure the
  // result is null and the test is marked failed but not stopped.
  std::unique_ptr<WavRecorder> open(bool start_new) {
    std::string error;
    auto recorder = WavRecorder::open(path_, start_new, error);
    EXPECT_TRUE(recorder) << error;
    return recorder;
  }
  TempFolder temp_{"korvanta-wav"};
  std::string folder_;
  std::string path_;
};

TEST_F(WavTest, SampleIndexFollowsThePitClock) {
  EXPECT_EQ(wav_sample_for_pit(0), 0u);
  EXPECT_EQ(wav_sample_for_pit(kPitHz), 44100u);
  EXPECT_EQ(wav_sample_for_pit(kPitHz / 2), 22050u);
  // An hour is 3600 * 1193182 = 4295455200 ticks, just past what 32 bits hold, so this also needs
  // 64-bit arithmetic.
  EXPECT_EQ(wav_sample_for_pit(3600 * kPitHz), 3600u * 44100u);
}

TEST_F(WavTest, AToneSoundsAtItsPitTimeAfterSilence) {
  auto recorder = open(true);
  // Divisor 2712: 1193182 / 2712 = 440 Hz, from second 1 for one second.
  recorder->play(2712, kPitHz, kPitHz);
  Recording recording = read_recording(path_);
  expect_valid(recording);
  // One second of silence and one of tone, at 44100 samples each.
  ASSERT_EQ(recording.samples.size(), 88200u);
  EXPECT_TRUE(all_silent(recording.samples, 0, 44100));
  EXPECT_EQ(recording.samples[44100], kWavAmplitude);
  for (uint64_t i = 44100; i < 88200; ++i) {
    ASSERT_TRUE(recording.samples[i] == kWavAmplitude || recording.samples[i] == -kWavAmplitude) << i;
  }
  // 440 periods are 880 half periods, each ending in a change of level.
  EXPECT_NEAR(level_changes(recording.samples, 44100, 88200), 880, 1);
}

TEST_F(WavTest, SilencesAndInaudibleTonesAreZeroSamples) {
  auto recorder = open(true);
  // Divisor 0 stands for silence, which still takes up its tenth of a second in the file.
  recorder->play(0, tenths(0), tenths(1));
  recorder->play(1, tenths(1), tenths(1));     // 1.19 MHz: no ear hears it
  recorder->play(1492, tenths(2), tenths(1));  // the beep's 800 Hz
  Recording recording = read_recording(path_);
  expect_valid(recording);
  ASSERT_EQ(recording.samples.size(), sample(3));
  EXPECT_TRUE(all_silent(recording.samples, 0, sample(2)));
  // 1193182 / 1492 is about 800 Hz: 80 periods in a tenth of a second, with two changes each.
  EXPECT_NEAR(level_changes(recording.samples, sample(2), sample(3)), 160, 1);
}

TEST_F(WavTest, TheProcessesOfASessionAppendInTurn) {
  auto first = open(true);
  first->play(2712, tenths(0), tenths(1));
  {
    // The command interpreter's recorder, opened while the first lives.
    auto child = open(false);
    // Starts two tenths after the first recorder's tone ended, so the gap has to be filled with
    // silence. Half the divisor doubles the pitch to 880 Hz, hence the 176 changes expected for
    // this tenth, against 88 for the others.
    child->play(1356, tenths(3), tenths(1));
    expect_valid(read_recording(path_));
  }
  // The first goes on after what the child appended.
  first->play(2712, tenths(5), tenths(1));
  Recording recording = read_recording(path_);
  expect_valid(recording);
  ASSERT_EQ(recording.samples.size(), sample(6));
  EXPECT_NEAR(level_changes(recording.samples, 0, sample(1)), 88, 1);
  EXPECT_TRUE(all_silent(recording.samples, sample(1), sample(3)));
  EXPECT_NEAR(level_changes(recording.samples, sample(3), sample(4)), 176, 1);
  EXPECT_TRUE(all_silent(recording.samples, sample(4), sample(5)));
  EXPECT_NEAR(level_changes(recording.samples, sample(5), sample(6)), 88, 1);
}

TEST_F(WavTest, AnEntryNeverOverwritesWhatIsRecorded) {
  auto recorder = open(true);
  recorder->play(2712, 0, kPitHz);
  Recording before = read_recording(path_);
  // Covers 0.5 to 0.75 s of a recording that is already 1 s long.
  recorder->play(0, kPitHz / 2, kPitHz / 4);  // lies inside: nothing changes
  EXPECT_EQ(read_recording(path_).samples, before.samples);
  // Covers 0.5 to 1.5 s, so only the last half second is new: 44100 + 22050 = 66150 samples.
  recorder->play(0, kPitHz / 2, kPitHz);  // only the part after the end is added
  Recording after = read_recording(path_);
  expect_valid(after);
  ASSERT_EQ(after.samples.size(), 66150u);
  EXPECT_TRUE(std::equal(before.samples.begin(), before.samples.end(), after.samples.begin()));
  EXPECT_TRUE(all_silent(after.samples, 44100, 66150));
}

TEST_F(WavTest, StartingAnewEmptiesAndAForeignFileIsReplaced) {
  { std::ofstream(path_) << "not a recording at all, but long enough to look like a header"; }
  auto appended = open(false);
  Recording recording = read_recording(path_);
  expect_valid(recording);
  EXPECT_TRUE(recording.samples.empty());
  appended->play(2712, 0, kPitHz);
  // The first recorder is still open here and its tone is in the file, yet the new start leaves no
  // samples.
  auto fresh = open(true);
  recording = read_recording(path_);
  expect_valid(recording);
  EXPECT_TRUE(recording.samples.empty());
}

// The recording is never written through a link or into a fifo found at its
// name: the session's first program makes the file new, the later ones
// refuse what is no regular file of its own.
TEST_F(WavTest, ALinkOrFifoAtTheNameIsNeverWrittenThrough) {
  const std::string outside = folder_ + "/outside.txt";
  write_host_file(outside, "kept");
  std::filesystem::create_symlink(outside, path_);
  auto fresh = open(true);
  fresh->play(2712, 0, kPitHz);
  EXPECT_EQ(read_host_file(outside), "kept");
  expect_valid(read_recording(path_));
  // The link itself gave way to a new file; together with the unchanged target this shows that the
  // name was replaced, not followed.
  EXPECT_FALSE(std::filesystem::is_symlink(path_));

  const std::function<void()> kPlanted[] = {
      [&] { std::filesystem::create_symlink(outside, path_); },
      [&] { ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0); },
  };
  for (const auto& plant : kPlanted) {
    // Removing a symbolic link deletes the link and not its target, so outside.txt survives the
    // second round.
    std::filesystem::remove(path_);
    plant();
    std::string error;
    // Opening a fifo for writing normally waits for a reader, and there is none here, so the
    // refusal must come without such a wait.
    EXPECT_FALSE(WavRecorder::open(path_, false, error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
  }
  EXPECT_EQ(read_host_file(outside), "kept");
}

TEST_F(WavTest, AFileThatCannotBeMadeIsReported) {
  std::string error;
  EXPECT_FALSE(WavRecorder::open(folder_ + "/missing/speaker.wav", true, error));
  EXPECT_NE(error.find("missing/speaker.wav"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvanta
