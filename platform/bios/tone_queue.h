// The speaker's tone queue: up to 32 tones or silences, each played for its
// length of sound-clock ticks, one after another, from the clock. A real
// clock plays them from a background thread (ToneDrainer); a virtual clock
// plays them whenever time moves. The queue lies in the shared machine and
// is changed only with its lock held (platform/machine/shared_lock.h), which a
// process killed while it holds it does not wedge.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/machine/machine.h"

namespace korvanta {

class ToneQueue {
 public:
  explicit ToneQueue(Machine& machine) : machine_(machine) {}

  // Appends one entry; a full queue makes the caller wait until its head
  // has been played. `divisor` 0 is a silence. An entry pushed behind others
  // starts exactly where the one before it ends; one pushed into an empty
  // queue starts now.
  void push(uint16_t divisor, uint32_t duration_sound_ticks);
  // Plays out every entry that has ended by `now_pit`; each next entry
  // starts exactly where the one before ended, and the machine's speaker
  // sink hears it then.
  void play_until(uint64_t now_pit);
  // Waits until every entry has been played and the speaker is off.
  void wait_empty();
  // Waits until the queue is empty or holds only the entry now sounding
  // with at most `sound_ticks_left` ticks to go (the foreground tune wait).
  void wait_last_remaining_at_most(uint32_t sound_ticks_left);
  // Drops every entry and switches the speaker off.
  void reset();

  // Entries not yet played out, the one sounding included.
  uint32_t size();
  // What the speaker sounds now: the divisor of the entry playing, 0 when
  // it is off or playing a silence.
  uint16_t speaker_divisor();
  // The PIT time at which the entry now sounding ends; 0 when empty.
  uint64_t head_end_pit();
  // The PIT time at which the last queued entry ends; 0 when empty.
  uint64_t tail_end_pit();

 private:
  friend class ToneDrainer;
  void play_until_locked(uint64_t now_pit);
  void start_head_locked(uint64_t start_pit);
  Machine& machine_;
};

// Plays the tone queue in real time from a thread of its own, for a real
// clock; on a virtual clock it starts no thread, since moving time plays
// the queue. Joins on destruction.
class ToneDrainer {
 public:
  explicit ToneDrainer(Machine& machine);
  ~ToneDrainer();
  ToneDrainer(const ToneDrainer&) = delete;
  ToneDrainer& operator=(const ToneDrainer&) = delete;

 private:
  void run();
  Machine& machine_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace korvanta
