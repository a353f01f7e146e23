/*
 * Keeps the speaker's tones in a ring buffer in the machine's shared state, guarded by the mutex
 * stored beside it. No entry carries a start time: only the head's is kept, and later ones follow
 * by adding up durations. The push, size and wait calls first retire what the clock has passed,
 * through play_until_locked, so their answers hold even if no drainer ran. Waiting calls take a
 * target time under the lock, release it, sleep on the clock and look again. ToneDrainer does the
 * retiring in the background under a real clock.
 */
#include "platform/tone_queue.h"

#include <pthread.h>
#include <time.h>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace korvanta {
namespace {

// Holds the mutex for one scope. It also suits the condition waits in run(): they return with the
// mutex held again, so the destructor still unlocks a held one.
class Lock {
 public:
  explicit Lock(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~Lock() { pthread_mutex_unlock(&mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

// Widened before multiplying, as 32 bits would overflow from 2097152 sound ticks on. 10 ticks give
// 20480 PIT ticks.
uint64_t entry_pit(const ToneEntry& entry) {
  return uint64_t{entry.duration_sound_ticks} * kPitTicksPerSoundTick;
}

// Needs the mutex and count > 0; in an empty queue the head slot is stale.
uint64_t head_end_locked(const ToneQueueState& q) {
  return q.head_start_pit + entry_pit(q.entries[q.head]);
}

// When the last queued entry falls silent; only meaningful with count > 0.
uint64_t tail_end_locked(const ToneQueueState& q) {
  uint64_t end = q.head_start_pit;
  for (uint32_t i = 0; i < q.count; ++i) end += entry_pit(q.entries[(q.head + i) % kToneQueueCapacity]);
  return end;
}

timespec timespec_from_ns(int64_t ns) {
  timespec when{};
  when.tv_sec = ns / 1'000'000'000;
  when.tv_nsec = ns % 1'000'000'000;
  return when;
}

}  // namespace

// Needs the mutex and a head entry. The shared divisor is set even when this process has no
// speaker sink.
void ToneQueue::start_head_locked(uint64_t start_pit) {
  ToneQueueState& q = machine_.state().tones;
  q.head_start_pit = start_pit;
  const ToneEntry& head = q.entries[q.head];
  q.speaker_divisor = head.divisor;
  if (SpeakerSink* sink = machine_.speaker_sink()) sink->play(head.divisor, start_pit, entry_pit(head));
}

void ToneQueue::play_until_locked(uint64_t now_pit) {
  ToneQueueState& q = machine_.state().tones;
  bool changed = false;
  while (q.count > 0) {
    uint64_t end = head_end_locked(q);
    if (end > now_pit) break;
    q.head = (q.head + 1) % kToneQueueCapacity;
    --q.count;
    ++q.entries_played;
    changed = true;
    if (q.count > 0) {
      // The next entry starts at the old end, not at now_pit, so late calls add no drift: a head
      // ending at 5096 hands over at 5096 even when played at 6000.
      start_head_locked(end);
    } else {
      q.speaker_divisor = 0;
    }
  }
  if (changed) pthread_cond_broadcast(&q.changed);
}

void ToneQueue::play_until(uint64_t now_pit) {
  Lock lock(machine_.state().tones.mutex);
  play_until_locked(now_pit);
}

void ToneQueue::push(uint16_t divisor, uint32_t duration_sound_ticks) {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  for (;;) {
    uint64_t head_end = 0;
    {
      // The clock is read with the queue held, so no other thread can have
      // played past `now` and an entry that starts an empty queue never
      // overlaps the one that ended before it.
      Lock lock(q.mutex);
      uint64_t now = clock.pit_ticks();
      play_until_locked(now);
      if (q.count < kToneQueueCapacity) {
        // The first free slot behind the last entry, wrapping round: head 30 with 5 entries gives
        // slot 3.
        uint32_t slot = (q.head + q.count) % kToneQueueCapacity;
        q.entries[slot] = ToneEntry{divisor, duration_sound_ticks};
        ++q.count;
        // Only an entry that finds the queue empty starts now; others start when play_until_locked
        // reaches them.
        if (q.count == 1) start_head_locked(now);
        pthread_cond_broadcast(&q.changed);
        return;
      }
      head_end = head_end_locked(q);
    }
    // Full: wait until the head has been played.
    clock.wait_until_pit(head_end);
  }
}

uint64_t ToneQueue::head_end_pit() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  return q.count == 0 ? 0 : head_end_locked(q);
}

uint64_t ToneQueue::tail_end_pit() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  return q.count == 0 ? 0 : tail_end_locked(q);
}

uint32_t ToneQueue::size() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  Lock lock(q.mutex);
  play_until_locked(clock.pit_ticks());
  return q.count;
}

uint16_t ToneQueue::speaker_divisor() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  Lock lock(q.mutex);
  play_until_locked(clock.pit_ticks());
  return q.speaker_divisor;
}

void ToneQueue::wait_empty() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  for (;;) {
    uint64_t target = 0;
    {
      Lock lock(q.mutex);
      play_until_locked(clock.pit_ticks());
      if (q.count == 0) return;
      target = tail_end_locked(q);
    }
    // Entries pushed during the sleep move the end, so the queue is checked again.
    clock.wait_until_pit(target);
  }
}

void ToneQueue::wait_last_remaining_at_most(uint32_t sound_ticks_left) {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  const uint64_t allowed_pit = uint64_t{sound_ticks_left} * kPitTicksPerSoundTick;
  for (;;) {
    uint64_t target = 0;
    {
      Lock lock(q.mutex);
      uint64_t now = clock.pit_ticks();
      play_until_locked(now);
      if (q.count == 0) return;
      if (q.count > 1) {
        // Entries still wait behind the one sounding: wait for the head first.
        target = head_end_locked(q);
      } else {
        uint64_t end = head_end_locked(q);
        // Guards the unsigned subtraction. With 2 ticks allowed (4096 PIT ticks) and an end at
        // 10000 the wait aims at 5904.
        target = end > allowed_pit ? end - allowed_pit : 0;
        if (now >= target) return;
      }
    }
    clock.wait_until_pit(target);
  }
}

void ToneQueue::reset() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  // The head index may stay where it is, since push counts its slot from there.
  q.count = 0;
  q.speaker_divisor = 0;
  pthread_cond_broadcast(&q.changed);
}

ToneDrainer::ToneDrainer(Machine& machine) : machine_(machine) {
  // A virtual clock plays the queue whenever time moves; only real time
  // needs a thread that wakes when an entry ends.
  if (!Clock(machine_).is_virtual()) thread_ = std::thread([this] { run(); });
}

ToneDrainer::~ToneDrainer() {
  if (!thread_.joinable()) return;
  ToneQueueState& q = machine_.state().tones;
  {
    Lock lock(q.mutex);
    // Set under the mutex, so the drainer cannot miss the broadcast between testing the flag and
    // starting to wait. The join comes after the unlock because run() needs the mutex to leave its
    // wait.
    stopping_ = true;
    pthread_cond_broadcast(&q.changed);
  }
  thread_.join();
}

// Holds the mutex except while waiting, so it must call play_until_locked; play_until would lock a
// second time. An early wake-up does no harm, as each round reads the clock and the head anew.
void ToneDrainer::run() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  ToneQueue tones(machine_);
  Lock lock(q.mutex);
  while (!stopping_) {
    tones.play_until_locked(clock.pit_ticks());
    if (q.count == 0) {
      pthread_cond_wait(&q.changed, &q.mutex);
    } else {
      timespec deadline = timespec_from_ns(clock.host_ns_for_pit(head_end_locked(q)));
      pthread_cond_timedwait(&q.changed, &q.mutex, &deadline);
    }
  }
}

}  // namespace korvanta
