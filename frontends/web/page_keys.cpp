/*
 * Turns each page message into at most one key event. A message's modifier bits first replace the
 * stored shift flags; then a key down looks up its code in the fixed and keypad tables, and only a
 * code found in neither falls back to the character typed. What yields no BIOS word still produces
 * an event that carries the flags, so the keyboard's shift state keeps up with the page.
 */
#include "frontends/web/page_keys.h"

#include <optional>
#include <string_view>

#include "frontends/keys/character_keys.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

struct CodeKey {
  std::string_view code;
  PcKey key;
};

// Keys that are the same wherever the layout puts its letters.
constexpr CodeKey kFixedKeys[] = {
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
    {"ArrowUp", PcKey::kUp},
    {"ArrowDown", PcKey::kDown},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"Home", PcKey::kHome},
    {"End", PcKey::kEnd},
    {"PageUp", PcKey::kPageUp},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Enter", PcKey::kEnter},
    {"NumpadEnter", PcKey::kEnter},
    {"Tab", PcKey::kTab},
    {"Backspace", PcKey::kBackspace},
    {"Escape", PcKey::kEscape},
    {"Pause", PcKey::kPause},
    {"ScrollLock", PcKey::kScrollLock},
    {"NumpadDivide", PcKey::kKeypadDivide},
    {"NumpadMultiply", PcKey::kKeypadMultiply},
    {"NumpadSubtract", PcKey::kKeypadSubtract},
    {"NumpadAdd", PcKey::kKeypadAdd},
};

// The keypad's digit keys: a digit with Num Lock on, a cursor key with it off.
struct KeypadKey {
  std::string_view code;
  PcKey digit;
  // Empty for the 5, which moves no cursor.
  std::optional<PcKey> cursor;
};
constexpr KeypadKey kKeypadKeys[] = {
    {"Numpad0", PcKey::kKeypad0, PcKey::kInsert},
    {"Numpad1", PcKey::kKeypad1, PcKey::kEnd},
    {"Numpad2", PcKey::kKeypad2, PcKey::kDown},
    {"Numpad3", PcKey::kKeypad3, PcKey::kPageDown},
    {"Numpad4", PcKey::kKeypad4, PcKey::kLeft},
    {"Numpad5", PcKey::kKeypad5, std::nullopt},
    {"Numpad6", PcKey::kKeypad6, PcKey::kRight},
    {"Numpad7", PcKey::kKeypad7, PcKey::kHome},
    {"Numpad8", PcKey::kKeypad8, PcKey::kUp},
    {"Numpad9", PcKey::kKeypad9, PcKey::kPageUp},
    {"NumpadDecimal", PcKey::kKeypadDecimal, PcKey::kDelete},
};

// Browsers name Ctrl-Break's key "Pause" on most systems and "Cancel" on some.
constexpr std::string_view kCancelCode = "Cancel";

// `known` tells a code in no table from a key that is listed but has no PC key now. Numpad5 with
// Num Lock off returns nullopt with `known` true, which keeps handle from using its character
// instead.
std::optional<PcKey> fixed_key(std::string_view code, bool num_lock, bool& known) {
  known = true;
  if (code == kCancelCode) return PcKey::kPause;
  for (const CodeKey& entry : kFixedKeys) {
    if (entry.code == code) return entry.key;
  }
  for (const KeypadKey& entry : kKeypadKeys) {
    if (entry.code == code) return num_lock ? std::optional(entry.digit) : entry.cursor;
  }
  known = false;
  return std::nullopt;
}

// With Ctrl held a layout still names the key's character, but in its
// shifted form when Shift is held too; the PC wants the key's own.
char32_t own_character(char32_t typed) { return terminal_detail::unshifted_character(typed); }

}  // namespace

// The flags are rebuilt from nothing each time, so a key up the page missed is put right by the
// next key message. Both Alts set the same flag, but left_alt_ is kept apart because only the left
// one makes an Alt combination. For example, modifiers 9 (1 + 8) give kShiftLeft and kShiftAlt
// with left_alt_ true, while 16 gives kShiftAlt alone with left_alt_ false.
void PageKeys::follow_modifiers(uint8_t modifiers) {
  uint8_t flags = 0;
  if ((modifiers & kPageShiftLeft) != 0) flags |= kShiftLeft;
  if ((modifiers & kPageShiftRight) != 0) flags |= kShiftRight;
  if ((modifiers & kPageCtrl) != 0) flags |= kShiftCtrl;
  if ((modifiers & (kPageAltLeft | kPageAltRight)) != 0) flags |= kShiftAlt;
  shift_flags_ = flags;
  left_alt_ = (modifiers & kPageAltLeft) != 0;
}

DecodedKey PageKeys::event_for(const BiosKey& key, KeyEventKind kind) const {
  return key_event_with_flags(key, kind, shift_flags_);
}

void PageKeys::release_all(std::vector<DecodedKey>& out) {
  // With no flag set the keyboard has nothing to let go of, so a repeated call adds no event.
  if (shift_flags_ == 0) return;
  // Must come before the event is made, which then carries flags of 0.
  follow_modifiers(0);
  out.push_back(flags_only_event(KeyEventKind::kRelease, shift_flags_));
}

void PageKeys::handle(const PageMessage& message, std::vector<DecodedKey>& out) {
  // Handled before follow_modifiers, as a focus message brings no modifiers. Getting the focus
  // changes nothing; the next key message tells what is held.
  if (message.kind == PageMessageKind::focus) {
    if (!message.focused) release_all(out);
    return;
  }
  follow_modifiers(message.modifiers);
  if (message.kind == PageMessageKind::key_up) {
    // Which key went up does not matter here; the event only passes on the modifiers still held.
    out.push_back(flags_only_event(KeyEventKind::kRelease, shift_flags_));
    return;
  }
  const KeyEventKind kind = message.repeat ? KeyEventKind::kRepeat : KeyEventKind::kPress;
  const bool ctrl = (message.modifiers & kPageCtrl) != 0;
  const KeyModifiers modifiers{.shift = (message.modifiers & (kPageShiftLeft | kPageShiftRight)) != 0,
                               .alt = (message.modifiers & (kPageAltLeft | kPageAltRight)) != 0,
                               .ctrl = ctrl};
  std::optional<BiosKey> word;
  bool known = false;
  // The call sets `known` before the else branch reads it.
  if (auto pc_key = fixed_key(message.code, (message.modifiers & kPageNumLock) != 0, known)) {
    word = bios_key(*pc_key, modifiers);
  } else if (!known && message.typed != 0) {
    // The right Alt alone goes to the other branch, so a character typed with AltGr is taken as it
    // is.
    if (ctrl || left_alt_) {
      const char32_t base = own_character(message.typed);
      // Shift is left out, as the character is already the unshifted one; the event still carries
      // the true Shift state in its flags.
      word = terminal_detail::character_key(base, base, KeyModifiers{.alt = left_alt_, .ctrl = ctrl});
    } else {
      // Shift is worked out from the character, not from the Shift keys held, which may differ, as
      // with Caps Lock.
      const KeyModifiers typed_with{.shift = terminal_detail::typed_with_shift(message.typed)};
      word = terminal_detail::character_key(message.typed, message.typed, typed_with);
    }
  }
  if (word) {
    out.push_back(event_for(*word, kind));
    return;
  }
  // A modifier or a key without a BIOS word: only the shift flags change.
  out.push_back(flags_only_event(kind, shift_flags_));
}

}  // namespace korvanta
