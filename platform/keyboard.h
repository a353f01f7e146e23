// The BIOS keyboard buffer at 0040:001E (16 words, one always free), the
// shift flags at 0040:0017, and the wait of a program that polls for a key.
// One producer (the frontend) and one consumer (the running program).
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine.h"

namespace korvanta {

// A keystroke as the BIOS stores it: scan code in the high byte, character
// code in the low byte (0 for keys without one).
struct KeyStroke {
  uint8_t character;
  uint8_t scan_code;
  uint16_t word() const { return static_cast<uint16_t>(scan_code << 8 | character); }
};

class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}

  // Appends a keystroke; false (and nothing stored) when the buffer is full,
  // where a PC beeps and drops the key. Wakes a waiting program.
  bool push(KeyStroke key);
  std::optional<KeyStroke> pop();
  std::optional<KeyStroke> peek() const;
  void flush();
  bool empty() const { return !peek().has_value(); }

  uint8_t shift_flags() const;
  void set_shift_flags(uint8_t flags);

  // Marks a break key (Ctrl-C, Ctrl-Break) for the running program to
  // deliver through its vector at its next keyboard or DOS call.
  void post_break(uint8_t vector);
  // The pending break vector, cleared by the call; 0 when none.
  uint8_t take_break();

  // Wakes a program sleeping in wait_for_key without storing a key.
  void notify();
  // Sleeps until a key arrives, `deadline_host_ns` (CLOCK_MONOTONIC)
  // passes, or notify() is called.
  void wait_for_key(int64_t deadline_host_ns);

 private:
  Machine& machine_;
};

// Keeps a program that polls an empty keyboard from spinning: after a few
// empty polls within one BIOS tick it sleeps until a key arrives or the
// next tick begins (a virtual clock simply moves on to the next tick).
class KeyPollThrottle {
 public:
  explicit KeyPollThrottle(Machine& machine) : machine_(machine) {}
  void on_empty_poll();
  void on_key() { empty_polls_ = 0; }

  static constexpr int kFreeEmptyPollsPerTick = 4;

 private:
  Machine& machine_;
  uint64_t tick_ = ~uint64_t{0};
  int empty_polls_ = 0;
};

}  // namespace korvanta
