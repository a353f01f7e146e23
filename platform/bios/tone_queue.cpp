#include "platform/bios/tone_queue.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>

#include "platform/bios/speaker.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_changes.h"

namespace korvanta {
namespace {

// The queue's lock. A process killed inside a section leaves at worst one
// entry half stored or half played: taking the lock over from it brings
// the ring's numbers back into range, so the queue goes on playing.
class Lock {
 public:
  explicit Lock(ToneQueueState& q) : guard_(q.lock) {
    if (!guard_.recovered()) return;
    q.head %= kToneQueueCapacity;
    q.count = std::min<uint32_t>(q.count, kToneQueueCapacity);
    if (q.count == 0) q.speaker_divisor = 0;
  }

 private:
  SharedLockGuard guard_;
};

uint64_t entry_pit(const ToneEntry& entry) { return uint64_t{entry.duration_sound_ticks} * kPitTicksPerSoundTick; }

uint64_t head_end_locked(const ToneQueueState& q) { return q.head_start_pit + entry_pit(q.entries[q.head]); }

// When the last queued entry falls silent; only meaningful with count > 0.
uint64_t tail_end_locked(const ToneQueueState& q) {
  uint64_t end = q.head_start_pit;
  for (uint32_t i = 0; i < q.count; ++i) end += entry_pit(q.entries[(q.head + i) % kToneQueueCapacity]);
  return end;
}

}  // namespace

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
      start_head_locked(end);
    } else {
      q.speaker_divisor = 0;
    }
  }
  if (changed) {
    raise_shared_signal(q.changed);
    mark_machine_changed(machine_);
  }
}

void ToneQueue::play_until(uint64_t now_pit) {
  Lock lock(machine_.state().tones);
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
      Lock lock(q);
      uint64_t now = clock.pit_ticks();
      play_until_locked(now);
      if (q.count < kToneQueueCapacity) {
        uint32_t slot = (q.head + q.count) % kToneQueueCapacity;
        q.entries[slot] = ToneEntry{divisor, duration_sound_ticks};
        ++q.count;
        if (q.count == 1) start_head_locked(now);
        raise_shared_signal(q.changed);
        mark_machine_changed(machine_);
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
  Lock lock(q);
  return q.count == 0 ? 0 : head_end_locked(q);
}

uint64_t ToneQueue::tail_end_pit() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q);
  return q.count == 0 ? 0 : tail_end_locked(q);
}

uint32_t ToneQueue::size() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  Lock lock(q);
  play_until_locked(clock.pit_ticks());
  return q.count;
}

uint16_t ToneQueue::speaker_divisor() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  Lock lock(q);
  play_until_locked(clock.pit_ticks());
  return q.speaker_divisor;
}

void ToneQueue::wait_empty() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  for (;;) {
    uint64_t target = 0;
    {
      Lock lock(q);
      play_until_locked(clock.pit_ticks());
      if (q.count == 0) return;
      target = tail_end_locked(q);
    }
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
      Lock lock(q);
      uint64_t now = clock.pit_ticks();
      play_until_locked(now);
      if (q.count == 0) return;
      if (q.count > 1) {
        // Entries still wait behind the one sounding: wait for the head first.
        target = head_end_locked(q);
      } else {
        uint64_t end = head_end_locked(q);
        target = end > allowed_pit ? end - allowed_pit : 0;
        if (now >= target) return;
      }
    }
    clock.wait_until_pit(target);
  }
}

void ToneQueue::reset() {
  ToneQueueState& q = machine_.state().tones;
  Lock lock(q);
  q.count = 0;
  q.speaker_divisor = 0;
  raise_shared_signal(q.changed);
  mark_machine_changed(machine_);
}

ToneDrainer::ToneDrainer(Machine& machine) : machine_(machine) {
  // A virtual clock plays the queue whenever time moves; only real time
  // needs a thread that wakes when an entry ends.
  // It sleeps in a futex wait and takes none of the process's signals.
  if (!Clock(machine_).is_virtual()) {
    thread_ = std::thread([this] {
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      run();
    });
  }
}

ToneDrainer::~ToneDrainer() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  raise_shared_signal(machine_.state().tones.changed);
  thread_.join();
}

void ToneDrainer::run() {
  ToneQueueState& q = machine_.state().tones;
  Clock clock(machine_);
  ToneQueue tones(machine_);
  while (!stopping_.load()) {
    // Read before the look at the queue, so an entry queued after it wakes
    // the sleep below.
    const uint32_t seen = shared_signal_sequence(q.changed);
    int64_t deadline_ns = -1;
    {
      Lock lock(q);
      tones.play_until_locked(clock.pit_ticks());
      if (q.count > 0) deadline_ns = clock.host_ns_for_pit(head_end_locked(q));
    }
    if (stopping_.load()) break;
    wait_shared_signal(q.changed, seen, deadline_ns);
  }
}

}  // namespace korvanta
