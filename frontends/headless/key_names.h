// Key scripts for the headless frontend: keys named as tmux's `send-keys`
// names them (`c Enter Escape F1 C-c M-x Up`), turned into what the PC's
// keyboard would give the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/bios/keyboard.h"

namespace korvanta {

struct ScriptKey {
  // What the BIOS stores in the keyboard buffer.
  KeyStroke stroke;
  // Shift flag bits (kShiftCtrl, kShiftAlt) held while this key is the
  // latest one handed over.
  uint8_t held_shift_flags = 0;
  // The break vector the key raises (kVectorCtrlC, kVectorCtrlBreak), or 0.
  uint8_t break_vector = 0;
};

// One key name: a single printable ASCII character, a named key (Enter,
// Escape, Tab, Space, BSpace, F1-F12, Up, Down, Left, Right, Home, End,
// PageUp, PageDown, Insert, Delete and tmux's PPage, NPage, IC, DC), C-x
// with a letter, M-x with a letter or digit, or C-Break. Names and the C-
// and M- prefixes match without regard to case, a single character with
// it. Nullopt for any other name.
std::optional<ScriptKey> parse_key_name(std::string_view name);

// One word of the key input, as tmux's `send-keys` takes it: a key name is
// that key; any other word types its characters one after another (`EXIT`
// is E, X, I, T). Nullopt for a word that is no key name and holds a
// character no key types (only printable ASCII characters are typed).
std::optional<std::vector<ScriptKey>> parse_key_word(std::string_view word);

}  // namespace korvanta
