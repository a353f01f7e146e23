// The speaker's tone queue: up to 32 tones or silences, each played for its
// length of sound-clock ticks, one after another, from the clock. A real
// clock plays them from a background thread (ToneDrainer); a virtual clock
// plays them whenever time moves.
#pragma once

#include <cstdint>
#include <thread>

#include "platform/machine.h"

namespace korvanta {

class ToneQueue {
 public:
  explicit ToneQueue(Machine& machine) : machine_(machine) {}

  // Appends one entry; a full queue makes the caller wait until its head
  // has been played. `divisor` 0 is a silence.
  void push(uint16_t divisor, uint32_t duration_sound_ticks);
  // Plays out every entry that has ended by `now_pit`; each next entry
  // starts exactly where the one before ended.
  void play_until(uint64_t now_pit);
  // Waits until every entry has been played and the speaker is off.
  void wait_empty();
  // Waits until the queue is empty or holds only one entry with at most
  // `sound_ticks_left` ticks to go (the foreground tune mode's wait).
  void wait_last_remaining_at_most(uint32_t sound_ticks_left);
  // Drops every entry and switches the speaker off.
  void reset();

  uint32_t size();
  // The PIT time at which the entry now sounding ends; 0 when empty.
  uint64_t head_end_pit();

 private:
  void start_head_locked(uint64_t start_pit);
  Machine& machine_;
};

// Plays the tone queue in real time from a thread of its own, for a real
// clock. Joins on destruction.
class ToneDrainer {
 public:
  explicit ToneDrainer(Machine& machine);
  ~ToneDrainer();
  ToneDrainer(const ToneDrainer&) = delete;
  ToneDrainer& operator=(const ToneDrainer&) = delete;

 private:
  void run();
  Machine& machine_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace korvanta
