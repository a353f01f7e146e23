// The BIOS keyboard buffer at 0040:001E (16 words, one always free), the
// shift flags at 0040:0017, and the wait of a program that polls for a key.
// One producer (the frontend) and one consumer (the running program).
//
// The host's keys are not thrown away when the buffer is full: they wait
// on the host side, in the machine beyond the PC's memory, and move into
// the buffer as the program takes keys. The program sees the PC's buffer
// of 15 keys, full while keys wait, draining once none do.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine.h"

namespace korvanta {

// A keystroke as the BIOS stores it: scan code in the high byte, character
// code in the low byte (0 for keys without one).
struct KeyStroke {
  uint8_t character;
  uint8_t scan_code;
  uint16_t word() const { return static_cast<uint16_t>(scan_code << 8 | character); }
};

// The shift flag bits a key event tells: both Shifts, Ctrl, Alt.
inline constexpr uint8_t kHeldShiftFlags = kShiftRight | kShiftLeft | kShiftCtrl | kShiftAlt;

// A key event from the host: the keystroke it stores, if any (a modifier
// key's press and every release store none), and the Shift, Ctrl and Alt
// it came with, if its source tells them.
struct HostKeyEvent {
  std::optional<KeyStroke> key;
  std::optional<uint8_t> held_flags;  // kHeldShiftFlags bits
  uint8_t break_vector = 0;           // a break key's: posted when its keystroke goes in
};

class Keyboard {
 public:
  explicit Keyboard(Machine& machine) : machine_(machine) {}

  // Appends a keystroke; false (and nothing stored) when the buffer is full,
  // where a PC beeps and drops the key. Wakes a waiting program. For a
  // frontend that fills only an empty buffer; one that types goes
  // through type() alone.
  bool push(KeyStroke key);
  // Hands a host key event over in the order the host gave it: at once
  // when no earlier one waits and the buffer has room for its keystroke,
  // otherwise it waits until the program has taken keys (a break key too:
  // it reaches its vector with its word). False when the waiting keys fill
  // their room too, and the event is dropped. Of a row of waiting events
  // that only set the shift flags the last stands for the row.
  bool type(const HostKeyEvent& event);
  // Takes the oldest keystroke; a waiting host key moves into its place.
  std::optional<KeyStroke> pop();
  std::optional<KeyStroke> peek() const;
  // Discards what the buffer holds; keys still waiting on the host side
  // come after it, as keys typed later would.
  void flush();
  // Host key events still waiting for room.
  uint32_t waiting_keys() const;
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
  std::optional<KeyStroke> take();
  // Moves waiting host keys into the buffer while it has room; with the
  // waiting keys' lock held.
  void move_waiting_keys();
  // Stores the event now; false, and nothing changed, when its keystroke
  // finds the buffer full.
  bool deliver_now(const WaitingKey& event);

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
