// SDL's keyboard events as the PC's keys: the same BIOS words the terminal
// decoder gives (function and cursor keys, the keypad, Alt and Ctrl with a
// letter, Ctrl-C and Ctrl-Break with their vectors), with the true state of
// Shift, Ctrl and Alt from the key down and up events. Characters come from
// the host's keyboard layout (SDL's text events), so a German keyboard types
// its own letters; Alt with a key is the left Alt key, since the right one
// is AltGr on the keyboards that type the programs' language.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "frontends/keys/key_decoder.h"

namespace korvanta {

class WindowKeys {
 public:
  // Appends the key events `event` makes: a keystroke for the BIOS buffer,
  // or a modifier-only event that changes the shift flags. Other events
  // add nothing (losing the focus lets go of every modifier).
  void handle(const SDL_Event& event, std::vector<DecodedKey>& out);

  // The shift flags of 0040:0017 as the keys now held give them.
  uint8_t shift_flags() const { return shift_flags_; }

 private:
  void key_down(const SDL_KeyboardEvent& key, std::vector<DecodedKey>& out);
  void text(const char* utf8, std::vector<DecodedKey>& out);
  DecodedKey event_for(const BiosKey& key, KeyEventKind kind) const;
  void follow_modifiers(uint16_t mod);

  uint8_t shift_flags_ = 0;
  bool left_alt_ = false;
  // The keypad's key event has been taken; the text event after it is the
  // same key.
  bool swallow_text_ = false;
};

}  // namespace korvanta
