// The page's key events on their way into the BIOS keyboard buffer. The
// program sees the PC's 15-key buffer, which fills and drains as on the
// PC, but a key that finds it full is not thrown away as a PC would: it
// waits here, and so does every event typed after it (key-ups and changes
// of the shift flags too), so that a burst of typing or a paste reaches the
// program whole and in order. A break key (Ctrl-C, Ctrl-Break) does not
// wait: it goes at once, and the keys still waiting go with it unused, as
// the break is meant to stop what they were typed for.
#pragma once

#include <deque>
#include <span>

#include "frontends/terminal/key_delivery.h"
#include "platform/keyboard.h"

namespace korvanta {

class KeyBacklog {
 public:
  // Moves the waiting events and then `events` into `keyboard`, as far as
  // its buffer takes them; the rest wait.
  void deliver(Keyboard& keyboard, std::span<const DecodedKey> events);
  // Moves the waiting events on as far as the buffer takes them.
  void drain(Keyboard& keyboard);
  bool empty() const { return waiting_.empty(); }

 private:
  std::deque<DecodedKey> waiting_;
};

}  // namespace korvanta
