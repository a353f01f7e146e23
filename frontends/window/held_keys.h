// A frontend's key events that the BIOS keyboard buffer cannot take yet
// (the window's, the page's). The buffer holds 15 keystrokes, as on a PC;
// a burst of typing (a key sequence sent by a tool, a program busy with a
// file) brings more. Instead of dropping them, the frontend keeps them
// here, in the order they came, and hands them on as the running program
// takes keys out of the buffer: the program still sees a buffer that fills
// and drains as on the PC.
#pragma once

#include <cstddef>
#include <deque>

#include "frontends/terminal/key_decoder.h"
#include "platform/keyboard.h"

namespace korvanta {

// The most keystrokes kept; past it a key is dropped as a full buffer
// drops it (a key held down for minutes at a program that reads none).
inline constexpr std::size_t kHeldKeystrokesMost = 4096;

class HeldKeys {
 public:
  // Hands `key` to `keyboard` once every key before it is handed on.
  void add(Keyboard& keyboard, const DecodedKey& key);
  // Hands on as many of the held keys, front first, as the buffer takes.
  void hand_on(Keyboard& keyboard);
  bool empty() const { return held_.empty(); }

 private:
  bool take(Keyboard& keyboard, const DecodedKey& key);

  // Each event changes the shift flags; a keystroke is pushed too. Events
  // that only change the flags are kept behind a keystroke only: the last
  // of a row of them stands for the row.
  std::deque<DecodedKey> held_;
  std::size_t keystrokes_ = 0;
};

}  // namespace korvanta
