// The page's key events as the PC's keys, as the window gives them: the
// BIOS word of function, cursor and keypad keys from the key's position
// (KeyboardEvent.code), characters from what the layout typed (so a
// German keyboard types its own letters), Ctrl and the left Alt with the
// key's own character, Ctrl-C and Ctrl-Break with their vectors, and the
// true Shift, Ctrl and Alt state from the key down and up events. The
// right Alt is AltGr on the keyboards that type the programs' language.
#pragma once

#include <cstdint>
#include <vector>

#include "frontends/keys/key_decoder.h"
#include "frontends/web/page_message.h"

namespace korvanta {

class PageKeys {
 public:
  // Appends the key events `message` makes: a keystroke for the BIOS
  // buffer, or a modifier-only event that changes the shift flags. A lost
  // focus lets go of every modifier.
  void handle(const PageMessage& message, std::vector<DecodedKey>& out);

  // Lets go of every modifier (the page went away); the event that tells
  // the keyboard so, when any was held.
  void release_all(std::vector<DecodedKey>& out);

  uint8_t shift_flags() const { return shift_flags_; }

 private:
  void follow_modifiers(uint8_t modifiers);
  DecodedKey event_for(const BiosKey& key, KeyEventKind kind) const;

  uint8_t shift_flags_ = 0;
  bool left_alt_ = false;
};

}  // namespace korvanta
