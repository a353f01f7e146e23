#include "platform/bios/tone_queue.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bios/speaker.h"
#include "platform/machine/clock.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct Played {
  uint16_t divisor;
  uint64_t start_pit;
  uint64_t duration_pit;
  bool operator==(const Played&) const = default;
};

class RecordingSink : public SpeakerSink {
 public:
  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override {
    std::lock_guard lock(mutex_);
    played_.push_back({divisor, start_pit, duration_pit});
    arrived_.notify_all();
  }
  std::vector<Played> played() {
    std::lock_guard lock(mutex_);
    return played_;
  }
  // True once `count` entries have begun; gives up after a generous while
  // so a broken drainer fails the test instead of hanging it.
  bool wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return played_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Played> played_;
};

constexpr uint64_t pit(uint64_t sound_ticks) { return sound_ticks * kPitTicksPerSoundTick; }

class ToneQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    ASSERT_TRUE(machine_);
    machine_->set_speaker_sink(&sink_);
  }

  RecordingSink sink_;
  std::unique_ptr<Machine> machine_;
};

// The installer's signal tune as the queue receives it: seven tones of 16
// ticks, each followed by 2 ticks of silence.
constexpr uint16_t kSignalDivisors[7] = {1129, 1004, 903, 847, 753, 677, 602};
// What a child program plays in the tests that kill it.
constexpr uint16_t kChildDivisor = 4000;

TEST_F(ToneQueueTest, EntriesPlayBackToBackFromTheFirstPush) {
  ToneQueue tones(*machine_);
  for (uint16_t divisor : kSignalDivisors) {
    tones.push(divisor, 16);
    tones.push(0, 2);
  }
  EXPECT_EQ(tones.size(), 14u);
  EXPECT_EQ(tones.speaker_divisor(), 1129);
  tones.wait_empty();

  std::vector<Played> expected;
  for (uint64_t note = 0; note < 7; ++note) {
    expected.push_back({kSignalDivisors[note], pit(18 * note), pit(16)});
    expected.push_back({0, pit(18 * note + 16), pit(2)});
  }
  EXPECT_EQ(sink_.played(), expected);
  EXPECT_EQ(Clock(*machine_).pit_ticks(), pit(126));
  EXPECT_EQ(tones.size(), 0u);
  EXPECT_EQ(tones.speaker_divisor(), 0);
}

TEST_F(ToneQueueTest, SpeakerFollowsTheEntrySoundingNow) {
  ToneQueue tones(*machine_);
  Clock clock(*machine_);
  tones.push(1492, 10);
  tones.push(0, 5);
  tones.push(602, 5);
  clock.wait_until_pit(pit(9));
  EXPECT_EQ(tones.speaker_divisor(), 1492);
  clock.wait_until_pit(pit(10));
  EXPECT_EQ(tones.speaker_divisor(), 0);
  EXPECT_EQ(tones.size(), 2u);
  clock.wait_until_pit(pit(15));
  EXPECT_EQ(tones.speaker_divisor(), 602);
  clock.wait_until_pit(pit(20));
  EXPECT_EQ(tones.speaker_divisor(), 0);
  EXPECT_EQ(tones.size(), 0u);
}

TEST_F(ToneQueueTest, AFullQueueMakesTheProducerWaitUntilTheHeadHasPlayed) {
  ToneQueue tones(*machine_);
  Clock clock(*machine_);
  for (uint32_t i = 0; i < kToneQueueCapacity; ++i) tones.push(static_cast<uint16_t>(100 + i), 10 + i);
  EXPECT_EQ(clock.pit_ticks(), 0u) << "filling the queue must not wait";
  EXPECT_EQ(tones.size(), 32u);

  tones.push(999, 7);
  EXPECT_EQ(clock.pit_ticks(), pit(10)) << "the 33rd entry waits for the first to end";
  EXPECT_EQ(tones.size(), 32u);

  tones.wait_empty();
  std::vector<Played> played = sink_.played();
  ASSERT_EQ(played.size(), 33u);
  for (size_t i = 1; i < played.size(); ++i) {
    EXPECT_EQ(played[i].start_pit, played[i - 1].start_pit + played[i - 1].duration_pit) << "entry " << i;
  }
  EXPECT_EQ(played.back(), (Played{999, played[31].start_pit + pit(41), pit(7)}));
}

TEST_F(ToneQueueTest, AnEntryPushedIntoAnEmptyQueueStartsNow) {
  ToneQueue tones(*machine_);
  Clock clock(*machine_);
  tones.push(500, 10);
  clock.wait_until_pit(pit(50) + 3);
  EXPECT_EQ(tones.size(), 0u);
  tones.push(600, 4);
  tones.wait_empty();
  std::vector<Played> expected = {{500, 0, pit(10)}, {600, pit(50) + 3, pit(4)}};
  EXPECT_EQ(sink_.played(), expected);
  EXPECT_EQ(clock.pit_ticks(), pit(54) + 3);
}

TEST_F(ToneQueueTest, WaitEmptyOnAnEmptyQueueReturnsAtOnce) {
  ToneQueue tones(*machine_);
  tones.wait_empty();
  EXPECT_EQ(Clock(*machine_).pit_ticks(), 0u);
  EXPECT_TRUE(sink_.played().empty());
}

// The foreground tune wait: back when only the last entry sounds and it has
// at most 10 ticks left.
struct TailCase {
  std::vector<uint32_t> durations;
  uint64_t returns_at_sound_tick;
  uint32_t entries_left;
};

TEST(ToneQueue, ForegroundWaitReturnsWithTheLastEntryNearlyDone) {
  const TailCase cases[] = {
      {{}, 0, 0},
      {{8}, 0, 1},          // a short single entry: nothing to wait for
      {{100, 20}, 110, 1},  // ten ticks before the silence ends
      {{100, 5}, 100, 1},   // the silence is already short enough
      {{255, 36}, 281, 1},  // a quarter note at tempo 120
      {{16, 2, 16, 2}, 34, 1},
  };
  for (const TailCase& c : cases) {
    std::unique_ptr<Machine> machine = make_test_machine();
    ToneQueue tones(*machine);
    for (uint32_t duration : c.durations) tones.push(1000, duration);
    tones.wait_last_remaining_at_most(10);
    EXPECT_EQ(Clock(*machine).pit_ticks(), pit(c.returns_at_sound_tick))
        << "entries: " << ::testing::PrintToString(c.durations);
    EXPECT_EQ(tones.size(), c.entries_left) << "entries: " << ::testing::PrintToString(c.durations);
  }
}

TEST(ToneDrainer, PlaysTheQueueInOrderOnARealClock) {
  auto machine = make_test_machine({}, ClockMode::real);
  RecordingSink sink;
  machine->set_speaker_sink(&sink);
  ToneDrainer drainer(*machine);
  ToneQueue tones(*machine);
  for (uint16_t divisor : kSignalDivisors) tones.push(divisor, 3);

  // Only the drainer advances the queue while the test waits on the sink.
  ASSERT_TRUE(sink.wait_for(7));
  tones.wait_empty();
  EXPECT_EQ(tones.size(), 0u);
  EXPECT_EQ(tones.speaker_divisor(), 0);
  std::vector<Played> played = sink.played();
  ASSERT_EQ(played.size(), 7u);
  for (size_t i = 0; i < played.size(); ++i) {
    EXPECT_EQ(played[i].divisor, kSignalDivisors[i]) << "entry " << i;
    if (i > 0) {
      EXPECT_EQ(played[i].start_pit, played[i - 1].start_pit + pit(3)) << "entry " << i;
    }
  }
}

// A child program of the session that queues tones until it is killed;
// `inside_lock` makes it die in the middle of changing the queue.
pid_t start_tone_producer(int descriptor, bool inside_lock) {
  return start_session_child(descriptor, [inside_lock](Machine& machine) {
    ToneQueue tones(machine);
    tones.push(kChildDivisor, 1);
    if (inside_lock) {
      ToneQueueState& q = machine.state().tones;
      lock_shared(q.lock);
      // As a push that has stored its entry and not yet counted it.
      q.entries[(q.head + q.count) % kToneQueueCapacity] = ToneEntry{kChildDivisor, 1};
      for (;;) pause();
    }
    for (;;) {
      tones.push(kChildDivisor, 1);
      tones.size();
    }
  });
}

uint64_t entries_played(Machine& machine) {
  SharedLockGuard lock(machine.state().tones.lock);
  return machine.state().tones.entries_played;
}

// Whatever signal kills a program while it queues tones, its parent's
// tones still play, in order, and the queue still empties.
TEST(ToneDrainer, AChildKilledWhileItQueuesTonesLeavesTheSpeakerToTheParent) {
  auto machine = make_test_machine(MachineSettings{}, ClockMode::real);
  RecordingSink sink;
  machine->set_speaker_sink(&sink);
  ToneDrainer drainer(*machine);
  ToneQueue tones(*machine);
  for (bool inside_lock : {false, true}) {
    for (int kill_signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV}) {
      SCOPED_TRACE(::testing::Message() << "signal " << kill_signal << (inside_lock ? ", inside the lock" : ""));
      const uint64_t played_before = entries_played(*machine);
      pid_t child = start_tone_producer(machine->descriptor(), inside_lock);
      ASSERT_GT(child, 0);
      if (inside_lock) {
        while (machine->state().tones.lock.holder_tid.load() != child)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else {
        while (entries_played(*machine) < played_before + 40) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      kill(child, kill_signal);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), kill_signal);

      const size_t heard_before = sink.played().size();
      for (uint16_t divisor : kSignalDivisors) tones.push(divisor, 3);
      tones.wait_empty();
      EXPECT_EQ(tones.speaker_divisor(), 0);
      std::vector<Played> heard = sink.played();
      std::vector<uint16_t> parents;
      for (size_t i = heard_before; i < heard.size(); ++i) {
        if (heard[i].divisor != kChildDivisor) parents.push_back(heard[i].divisor);
      }
      EXPECT_EQ(parents, std::vector<uint16_t>(std::begin(kSignalDivisors), std::end(kSignalDivisors)));
    }
  }
}

}  // namespace
}  // namespace korvanta
