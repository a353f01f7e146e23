/*
 * Checks which tones beeps and tune texts put in the queue, and how long each call holds up the
 * machine's clock. The fixture hooks a recording sink to a test machine, so tones and silences
 * that play arrive as a divisor with a start and a length. Typically a test queues sound through
 * Sound, reads the clock and the queue at once to see whether the call waited, then calls
 * wait_drained so that the remaining entries reach the sink before the record is compared.
 */
#include "console/sound.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/error.h"
#include "platform/bios/speaker.h"
#include "platform/bios/tone_queue.h"
#include "platform/machine/clock.h"
#include "tests/support/expect_error.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// One entry as the sink received it, in sound ticks; a divisor of 0 is a silence. The defaulted
// equality lets whole vectors be compared in one expectation.
struct Played {
  uint16_t divisor;
  uint64_t start_sound_ticks;
  uint64_t duration_sound_ticks;
  bool operator==(const Played&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Played.
void PrintTo(const Played& p, std::ostream* out) {
  *out << "{" << p.divisor << " at " << p.start_sound_ticks << " for " << p.duration_sound_ticks << "}";
}

class RecordingSink : public SpeakerSink {
 public:
  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override {
    // Integer division drops any fraction, so an offset of less than one sound tick does not show
    // in the record.
    played.push_back({divisor, start_pit / kPitTicksPerSoundTick, duration_pit / kPitTicksPerSoundTick});
  }
  std::vector<Played> played;
};

// C, D, E, F, G, A, B of octave 4: each 16 ticks of tone, 2 of silence.
std::vector<Played> signal_tune_from(uint64_t start_sound_ticks) {
  const uint16_t divisors[7] = {1129, 1004, 903, 847, 753, 677, 602};
  std::vector<Played> expected;
  for (uint64_t note = 0; note < 7; ++note) {
    // A note takes 16 + 2 = 18 ticks: E, note 2, starts 36 ticks into the tune, and the whole tune
    // lasts 7 * 18 = 126.
    uint64_t at = start_sound_ticks + 18 * note;
    expected.push_back({divisors[note], at, 16});
    expected.push_back({0, at + 16, 2});
  }
  return expected;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    ASSERT_TRUE(machine_);
    machine_->set_speaker_sink(&sink_);
  }
  uint64_t now_sound_ticks() { return Clock(*machine_).sound_ticks(); }

  // Declared before the machine, which is given a pointer to it, so that the sink is destroyed
  // after the machine.
  RecordingSink sink_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(SoundTest, BeepQueuesItsToneAndReturnsAtOnce) {
  Sound sound(*machine_);
  sound.beep();
  EXPECT_EQ(now_sound_ticks(), 0u);
  // The tone sounds although no time has passed: an entry put in an empty queue starts at once.
  EXPECT_EQ(ToneQueue(*machine_).speaker_divisor(), 1492);
  sound.wait_drained();
  EXPECT_EQ(sink_.played, (std::vector<Played>{{1492, 0, 144}}));
  EXPECT_EQ(now_sound_ticks(), 144u);
  EXPECT_EQ(ToneQueue(*machine_).speaker_divisor(), 0);
}

TEST_F(SoundTest, SignalTunePlaysSevenNotesInTheBackground) {
  Sound sound(*machine_);
  sound.play_tune("MBT120L64CDEFGAB");
  EXPECT_EQ(now_sound_ticks(), 0u) << "background mode returns as soon as the notes are queued";
  // Seven notes make fourteen entries, as the silence after a note is an entry of its own.
  EXPECT_EQ(ToneQueue(*machine_).size(), 14u);
  sound.wait_drained();
  EXPECT_EQ(sink_.played, signal_tune_from(0));
  EXPECT_EQ(now_sound_ticks(), 126u);
}

TEST_F(SoundTest, TwoSignalTunesInQuickSuccessionPlayOneAfterTheOther) {
  Sound sound(*machine_);
  sound.play_tune("MBT120L64CDEFGAB");
  // By tick 40 the first two notes, four entries, are over and ten entries remain. The second
  // tune's fourteen make 24, which fit in the queue, so the second call need not wait either.
  Clock(*machine_).wait_until_pit(40 * kPitTicksPerSoundTick);
  sound.play_tune("MBT120L64CDEFGAB");
  EXPECT_EQ(now_sound_ticks(), 40u);
  sound.wait_drained();
  std::vector<Played> expected = signal_tune_from(0);
  std::vector<Played> second = signal_tune_from(126);
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(sink_.played, expected);
}

TEST_F(SoundTest, ForegroundTuneWaitsUntilTheLastNoteHasTenTicksLeft) {
  Sound sound(*machine_);
  // Tempo 120, quarter note: 1165 / 4 = 291 ticks, 255 of tone and 36 of
  // silence; the call returns 10 ticks before the silence ends.
  sound.play_tune("C");
  EXPECT_EQ(now_sound_ticks(), 281u);
  // The entry being played still counts: the tone ended at tick 255, and its silence runs on to
  // 291.
  EXPECT_EQ(ToneQueue(*machine_).size(), 1u);
  sound.wait_drained();
  EXPECT_EQ(sink_.played, (std::vector<Played>{{1129, 0, 255}, {0, 255, 36}}));
}

TEST_F(SoundTest, TempoLengthAndModeCarryOverToTheNextTune) {
  Sound sound(*machine_);
  sound.play_tune("mbt120l64c");
  // This text names no mode, tempo or length, so an 18-tick note and an immediate return must come
  // from the settings the first tune left.
  sound.play_tune("d");
  EXPECT_EQ(now_sound_ticks(), 0u) << "still in background mode";
  sound.wait_drained();
  std::vector<Played> expected = {{1129, 0, 16}, {0, 16, 2}, {1004, 18, 16}, {0, 34, 2}};
  EXPECT_EQ(sink_.played, expected);
  EXPECT_TRUE(sound.tune_settings().background);
  EXPECT_EQ(sound.tune_settings().tempo_beats_per_minute, 120u);
  EXPECT_EQ(sound.tune_settings().note_length, 64u);
}

TEST_F(SoundTest, ABackgroundTuneLongerThanTheQueueReturnsOnceItsLastEntryFits) {
  Sound sound(*machine_);
  // Twenty notes are forty entries: the 33rd to 40th wait for the first eight
  // to play, and the eighth (the silence after F) ends at tick 72.
  sound.play_tune("MBT120L64CDEFGABCDEFGABCDEFGA");
  EXPECT_EQ(now_sound_ticks(), 72u);
  EXPECT_EQ(ToneQueue(*machine_).size(), 32u);
  sound.wait_drained();
  ASSERT_EQ(sink_.played.size(), 40u);
  // Each entry must begin where the one before it ended; the wait for room in the queue may leave
  // neither a gap nor an overlap.
  for (size_t i = 1; i < sink_.played.size(); ++i) {
    EXPECT_EQ(sink_.played[i].start_sound_ticks,
              sink_.played[i - 1].start_sound_ticks + sink_.played[i - 1].duration_sound_ticks)
        << "entry " << i;
  }
}

TEST_F(SoundTest, ABadTuneRaisesErrorFiveAndQueuesNothing) {
  // Several texts open with a valid mode or valid notes, such as CDEF before O5, so a text must be
  // checked to its end before a note is queued or a setting kept.
  const char* bad[] = {"MBT120L64CDEX", "MBT31C", "MBL65C", "MBT120L64C4", "MFC", "CDEFO5C"};
  Sound sound(*machine_);
  for (const char* text : bad) {
    expect_error(
        error::kInvalidArgument, [&] { sound.play_tune(text); }, text);
    EXPECT_EQ(ToneQueue(*machine_).size(), 0u) << text;
    EXPECT_FALSE(sound.tune_settings().background) << "settings changed by " << text;
    EXPECT_EQ(sound.tune_settings().tempo_beats_per_minute, 120u) << text;
  }
  EXPECT_TRUE(sink_.played.empty());
}

TEST_F(SoundTest, WaitDrainedOnASilentSpeakerReturnsAtOnce) {
  Sound sound(*machine_);
  sound.wait_drained();
  EXPECT_EQ(now_sound_ticks(), 0u);
}

}  // namespace
}  // namespace korvanta
