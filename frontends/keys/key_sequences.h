// The tables behind the key decoder: which terminal sequence is which PC
// key, and what the BIOS stores for that key with Shift, Ctrl or Alt.
// Everything here is data; key_decoder.cpp reads the bytes and looks up.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/bios/keyboard.h"

namespace korvanta {

// The keys whose BIOS words do not follow from a character of their own.
enum class PcKey : uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kEnter,
  kTab,
  kBackspace,
  kEscape,
  kKeypad0,
  kKeypad1,
  kKeypad2,
  kKeypad3,
  kKeypad4,
  kKeypad5,
  kKeypad6,
  kKeypad7,
  kKeypad8,
  kKeypad9,
  kKeypadDecimal,
  kKeypadDivide,
  kKeypadMultiply,
  kKeypadSubtract,
  kKeypadAdd,
  kPause,
  kScrollLock,
};

struct KeyModifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  bool caps_lock = false;
};

// The modifier parameter of xterm and the kitty protocol: 1 plus the bits
// shift 1, alt 2, ctrl 4, super 8, hyper 16, meta 32, caps lock 64,
// num lock 128. Super, hyper, meta and num lock have no PC meaning.
KeyModifiers modifiers_from_parameter(uint32_t value);

// A sequence in its normal form: the bytes after ESC with the parameters
// taken out: "[A" for CSI A and CSI 1;5A, "[15~" for CSI 15;2~, "OP" for
// SS3 P, "[[A" for the Linux console's F1. `implied` holds what the
// sequence itself means (rxvt's CSI a is Shift+Up).
struct SequenceKey {
  std::string_view sequence;
  PcKey key;
  KeyModifiers implied;
};
std::optional<SequenceKey> find_sequence_key(std::string_view normal_form);

// rxvt ends the numbered keys with ~ plain, $ shifted, ^ with Ctrl and
// @ with both; nullopt for any other final byte.
std::optional<KeyModifiers> rxvt_suffix_modifiers(char final_byte);

// The kitty protocol's numbers for keys that are not text: ESC, Enter,
// Tab, Backspace, the keypad, Pause, and the modifier keys themselves.
enum class ModifierKey : uint8_t { kNone, kLeftShift, kRightShift, kLeftCtrl, kRightCtrl, kLeftAlt, kRightAlt };
struct KittyKey {
  uint32_t code;
  std::optional<PcKey> key;  // nullopt for a modifier key
  ModifierKey modifier;
};
std::optional<KittyKey> find_kitty_key(uint32_t code);

// A single byte below 20h (and DEL): either a key of its own (CR is
// Enter) or Ctrl with the character whose control code it is.
struct ControlByte {
  uint8_t byte;
  std::optional<PcKey> key;
  char ctrl_character;  // used when `key` is empty
};
std::optional<ControlByte> find_control_byte(uint8_t byte);

// What the BIOS does for a key: the word it stores, and the break vector
// it calls first (0 for none; Ctrl-Break stores 0000h and calls 1Bh).
struct BiosKey {
  KeyStroke stroke;
  uint8_t break_vector = 0;
};

// The BIOS word for `key` held with `modifiers`; Alt goes before Ctrl and
// Ctrl before Shift, as in the BIOS. nullopt when the PC gives no word.
std::optional<BiosKey> bios_key(PcKey key, KeyModifiers modifiers);

}  // namespace korvanta
