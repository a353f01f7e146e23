#include "platform/tone_queue.h"

#include <pthread.h>
#include <time.h>

#include "platform/clock.h"
#include "platform/speaker.h"

namespace korvanta {
namespace {

class Lock {
 public:
  explicit Lock(pthread_mutex_t& mutex) : mutex_(mutex) { pthread_mutex_lock(&mutex_); }
  ~Lock() { pthread_mutex_unlock(&mutex_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pthread_mutex_t& mutex_;
};

uint64_t entry_pit(const ToneEntry& entry) {
  return uint64_t{entry.duration_sound_ticks} * kPitTicksPerSoundTick;
}

timespec timespec_from_ns(int64_t ns) {
  timespec when{};
  when.tv_sec = ns / 1'000'000'000;
  when.tv_nsec = ns % 1'000'000'000;
  return when;
}

}  // namespace

void ToneQueue::start_head_locked(uint64_t start_pit) {
  ToneQueueState& q = machine_.state().tones;
  q.head_start_pit = start_pit;
  const ToneEntry& head = q.entries[q.head];
  q.speaker_divisor = head.divisor;
  if (SpeakerSink* sink = machine_.speaker_sink()) sink->play(head.divisor, start_pit, entry_pit(head));
}

void ToneQueue::play_until(uint64_t now_pit) {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  bool changed = false;
  while (q.count > 0) {
    uint64_t end = q.head_start_pit + entry_pit(q.entries[q.head]);
    if (end > now_pit) break;
    q.head = (q.head + 1) % kToneQueueCapacity;
    --q.count;
    ++q.entries_played;
    changed = true;
    if (q.count > 0) {
      start_head_locked(end);
    } else {
      q.speaker_divisor = 0;
    }
  }
  if (changed) pthread_cond_broadcast(&q.changed);
}

void ToneQueue::push(uint16_t divisor, uint32_t duration_sound_ticks) {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  for (;;) {
    uint64_t now = clock.pit_ticks();
    play_until(now);
    {
      Lock lock(q.mutex);
      if (q.count < kToneQueueCapacity) {
        uint32_t slot = (q.head + q.count) % kToneQueueCapacity;
        q.entries[slot] = ToneEntry{divisor, duration_sound_ticks};
        ++q.count;
        if (q.count == 1) start_head_locked(now);
        pthread_cond_broadcast(&q.changed);
        return;
      }
    }
    // Full: wait until the head has been played.
    clock.wait_until_pit(head_end_pit());
  }
}

uint64_t ToneQueue::head_end_pit() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  if (q.count == 0) return 0;
  return q.head_start_pit + entry_pit(q.entries[q.head]);
}

uint32_t ToneQueue::size() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  play_until(clock.pit_ticks());
  Lock lock(q.mutex);
  return q.count;
}

void ToneQueue::wait_empty() {
  Clock clock(machine_);
  for (;;) {
    play_until(clock.pit_ticks());
    uint64_t end = head_end_pit();
    if (end == 0) return;
    ToneQueueState& q = machine_.state().tones;
    uint64_t last_end = 0;
    {
      Lock lock(q.mutex);
      last_end = q.head_start_pit;
      for (uint32_t i = 0; i < q.count; ++i) last_end += entry_pit(q.entries[(q.head + i) % kToneQueueCapacity]);
    }
    clock.wait_until_pit(last_end);
  }
}

void ToneQueue::wait_last_remaining_at_most(uint32_t sound_ticks_left) {
  Clock clock(machine_);
  ToneQueueState& q = machine_.state().tones;
  for (;;) {
    play_until(clock.pit_ticks());
    uint64_t target = 0;
    {
      Lock lock(q.mutex);
      if (q.count == 0) return;
      uint64_t last_end = q.head_start_pit;
      for (uint32_t i = 0; i < q.count; ++i) last_end += entry_pit(q.entries[(q.head + i) % kToneQueueCapacity]);
      uint64_t allowed = uint64_t{sound_ticks_left} * kPitTicksPerSoundTick;
      target = last_end > allowed ? last_end - allowed : 0;
      if (q.count == 1 && clock.pit_ticks() >= target) return;
      if (q.count > 1) target = q.head_start_pit + entry_pit(q.entries[q.head]);
    }
    clock.wait_until_pit(target);
  }
}

void ToneQueue::reset() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q.mutex);
  q.count = 0;
  q.speaker_divisor = 0;
  pthread_cond_broadcast(&q.changed);
}

ToneDrainer::ToneDrainer(Machine& machine) : machine_(machine), thread_([this] { run(); }) {}

ToneDrainer::~ToneDrainer() {
  ToneQueueState& q = machine_.state().tones;
  {
    Lock lock(q.mutex);
    stopping_ = true;
    pthread_cond_broadcast(&q.changed);
  }
  thread_.join();
}

void ToneDrainer::run() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  ToneQueue tones(machine_);
  for (;;) {
    {
      Lock lock(q.mutex);
      if (stopping_) return;
      if (q.count == 0) {
        pthread_cond_wait(&q.changed, &q.mutex);
      } else {
        timespec deadline = timespec_from_ns(clock.host_ns_for_pit(q.head_start_pit + entry_pit(q.entries[q.head])));
        pthread_cond_timedwait(&q.changed, &q.mutex, &deadline);
      }
      if (stopping_) return;
    }
    tones.play_until(clock.pit_ticks());
  }
}

}  // namespace korvanta
