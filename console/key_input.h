// The keyboard as the programs read it: keys taken from the BIOS keyboard
// buffer without waiting, the type-ahead flush and the Ctrl/Alt state.
#pragma once

#include <string>

#include "platform/bios/keyboard.h"
#include "platform/machine/machine.h"

namespace korvanta {

// One per program; keeps the poll throttle between calls. Does not own the
// machine.
class KeyInput {
 public:
  explicit KeyInput(Machine& machine) : machine_(machine), throttle_(machine) {}

  // Never waits for a key: returns "" when none is waiting, the character
  // for a key with a character code, or character 0 and the scan code for
  // one without (function and cursor keys, E0h-prefixed keys included).
  // An empty buffer first gives the frontend a chance to hand over a key;
  // when it says none can ever come, the session ends (SessionEnded, exit
  // status 3). A poll that still finds nothing lets time pass so that a
  // key wait does not spin.
  std::string read_key();
  // Discards every keystroke waiting in the buffer.
  void flush_keys();
  // True while a Ctrl or an Alt key is held (shift flags bits 2 and 3).
  bool modifier_held() const;

 private:
  Machine& machine_;
  KeyPollThrottle throttle_;
};

// The text read_key gives for a keystroke.
std::string key_text(KeyStroke key);

}  // namespace korvanta
