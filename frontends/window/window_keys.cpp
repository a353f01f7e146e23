#include "frontends/window/window_keys.h"

#include <optional>

#include "frontends/keys/character_keys.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

struct ScancodeKey {
  SDL_Scancode scancode;
  PcKey key;
};

// Keys that are the same wherever the layout puts its letters.
constexpr ScancodeKey kFixedKeys[] = {
    {SDL_SCANCODE_F1, PcKey::kF1},
    {SDL_SCANCODE_F2, PcKey::kF2},
    {SDL_SCANCODE_F3, PcKey::kF3},
    {SDL_SCANCODE_F4, PcKey::kF4},
    {SDL_SCANCODE_F5, PcKey::kF5},
    {SDL_SCANCODE_F6, PcKey::kF6},
    {SDL_SCANCODE_F7, PcKey::kF7},
    {SDL_SCANCODE_F8, PcKey::kF8},
    {SDL_SCANCODE_F9, PcKey::kF9},
    {SDL_SCANCODE_F10, PcKey::kF10},
    {SDL_SCANCODE_F11, PcKey::kF11},
    {SDL_SCANCODE_F12, PcKey::kF12},
    {SDL_SCANCODE_UP, PcKey::kUp},
    {SDL_SCANCODE_DOWN, PcKey::kDown},
    {SDL_SCANCODE_LEFT, PcKey::kLeft},
    {SDL_SCANCODE_RIGHT, PcKey::kRight},
    {SDL_SCANCODE_HOME, PcKey::kHome},
    {SDL_SCANCODE_END, PcKey::kEnd},
    {SDL_SCANCODE_PAGEUP, PcKey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, PcKey::kPageDown},
    {SDL_SCANCODE_INSERT, PcKey::kInsert},
    {SDL_SCANCODE_DELETE, PcKey::kDelete},
    {SDL_SCANCODE_RETURN, PcKey::kEnter},
    {SDL_SCANCODE_KP_ENTER, PcKey::kEnter},
    {SDL_SCANCODE_TAB, PcKey::kTab},
    {SDL_SCANCODE_BACKSPACE, PcKey::kBackspace},
    {SDL_SCANCODE_ESCAPE, PcKey::kEscape},
    {SDL_SCANCODE_PAUSE, PcKey::kPause},
    {SDL_SCANCODE_SCROLLLOCK, PcKey::kScrollLock},
    {SDL_SCANCODE_KP_DIVIDE, PcKey::kKeypadDivide},
    {SDL_SCANCODE_KP_MULTIPLY, PcKey::kKeypadMultiply},
    {SDL_SCANCODE_KP_MINUS, PcKey::kKeypadSubtract},
    {SDL_SCANCODE_KP_PLUS, PcKey::kKeypadAdd},
};

// The keypad's digit keys: a digit with Num Lock on, a cursor key with it off.
struct KeypadKey {
  SDL_Scancode scancode;
  PcKey digit;
  std::optional<PcKey> cursor;
};
constexpr KeypadKey kKeypadKeys[] = {
    {SDL_SCANCODE_KP_0, PcKey::kKeypad0, PcKey::kInsert},
    {SDL_SCANCODE_KP_1, PcKey::kKeypad1, PcKey::kEnd},
    {SDL_SCANCODE_KP_2, PcKey::kKeypad2, PcKey::kDown},
    {SDL_SCANCODE_KP_3, PcKey::kKeypad3, PcKey::kPageDown},
    {SDL_SCANCODE_KP_4, PcKey::kKeypad4, PcKey::kLeft},
    {SDL_SCANCODE_KP_5, PcKey::kKeypad5, std::nullopt},
    {SDL_SCANCODE_KP_6, PcKey::kKeypad6, PcKey::kRight},
    {SDL_SCANCODE_KP_7, PcKey::kKeypad7, PcKey::kHome},
    {SDL_SCANCODE_KP_8, PcKey::kKeypad8, PcKey::kUp},
    {SDL_SCANCODE_KP_9, PcKey::kKeypad9, PcKey::kPageUp},
    {SDL_SCANCODE_KP_PERIOD, PcKey::kKeypadDecimal, PcKey::kDelete},
};

constexpr char32_t kLastCodePoint = 0x10FFFF;

// The key SDL names by `scancode`, when it is no character key; sets
// `types_text` for the keys that also send a text event (the keypad's).
std::optional<PcKey> fixed_key(SDL_Scancode scancode, bool num_lock, bool& types_text) {
  types_text = false;
  for (const ScancodeKey& entry : kFixedKeys) {
    if (entry.scancode != scancode) continue;
    types_text = entry.key >= PcKey::kKeypadDivide && entry.key <= PcKey::kKeypadAdd;
    return entry.key;
  }
  for (const KeypadKey& entry : kKeypadKeys) {
    if (entry.scancode != scancode) continue;
    types_text = num_lock;
    if (num_lock) return entry.digit;
    return entry.cursor;
  }
  return std::nullopt;
}

// The next code point of UTF-8 text; a broken sequence gives U+FFFD.
char32_t next_code_point(const unsigned char*& at) {
  const unsigned char lead = *at++;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code_point = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
  if (lead >= 0x80 && more == 0) return 0xFFFD;
  for (; more > 0; --more) {
    if ((*at & 0xC0) != 0x80) return 0xFFFD;
    code_point = code_point << 6 | (*at++ & 0x3F);
  }
  return code_point;
}

}  // namespace

void WindowKeys::follow_modifiers(uint16_t mod) {
  uint8_t flags = 0;
  if ((mod & KMOD_LSHIFT) != 0) flags |= kShiftLeft;
  if ((mod & KMOD_RSHIFT) != 0) flags |= kShiftRight;
  if ((mod & KMOD_CTRL) != 0) flags |= kShiftCtrl;
  if ((mod & KMOD_ALT) != 0) flags |= kShiftAlt;
  shift_flags_ = flags;
  left_alt_ = (mod & KMOD_LALT) != 0;
}

DecodedKey WindowKeys::event_for(const BiosKey& key, KeyEventKind kind) const {
  return key_event_with_flags(key, kind, shift_flags_);
}

void WindowKeys::handle(const SDL_Event& event, std::vector<DecodedKey>& out) {
  switch (event.type) {
    case SDL_KEYDOWN:
      key_down(event.key, out);
      break;
    case SDL_KEYUP: {
      follow_modifiers(event.key.keysym.mod);
      out.push_back(flags_only_event(KeyEventKind::kRelease, shift_flags_));
      break;
    }
    case SDL_TEXTINPUT:
      text(event.text.text, out);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && shift_flags_ != 0) {
        follow_modifiers(0);
        out.push_back(flags_only_event(KeyEventKind::kRelease, shift_flags_));
      }
      break;
    default:
      break;
  }
}

void WindowKeys::key_down(const SDL_KeyboardEvent& key, std::vector<DecodedKey>& out) {
  follow_modifiers(key.keysym.mod);
  swallow_text_ = false;
  const KeyEventKind kind = key.repeat != 0 ? KeyEventKind::kRepeat : KeyEventKind::kPress;
  const KeyModifiers modifiers{.shift = (key.keysym.mod & KMOD_SHIFT) != 0,
                               .alt = (key.keysym.mod & KMOD_ALT) != 0,
                               .ctrl = (key.keysym.mod & KMOD_CTRL) != 0};
  std::optional<BiosKey> word;
  bool types_text = false;
  if (auto pc_key = fixed_key(key.keysym.scancode, (key.keysym.mod & KMOD_NUM) != 0, types_text)) {
    word = bios_key(*pc_key, modifiers);
    // With Ctrl or Alt the keypad sends no text; plain, its text is this key.
    swallow_text_ = types_text && !modifiers.ctrl && !left_alt_;
  } else if (modifiers.ctrl || left_alt_) {
    // Ctrl and Alt go with the key's own character, whatever Shift does;
    // the layout sends no text for them (or text that is not the key's).
    const auto base = static_cast<char32_t>(key.keysym.sym);
    if ((key.keysym.sym & SDLK_SCANCODE_MASK) == 0 && base >= 0x20 && base <= kLastCodePoint) {
      word = terminal_detail::character_key(base, base, KeyModifiers{.alt = left_alt_, .ctrl = modifiers.ctrl});
    }
  }
  if (word) {
    out.push_back(event_for(*word, kind));
    return;
  }
  // A modifier, a key without a BIOS word, or a character key whose text
  // follows as its own event.
  out.push_back(flags_only_event(kind, shift_flags_));
}

void WindowKeys::text(const char* utf8, std::vector<DecodedKey>& out) {
  if (swallow_text_) {
    swallow_text_ = false;
    return;
  }
  // Ctrl and Alt keys were taken from their key events.
  if ((shift_flags_ & kShiftCtrl) != 0 || left_alt_) return;
  const auto* at = reinterpret_cast<const unsigned char*>(utf8);
  while (*at != 0) {
    const char32_t typed = next_code_point(at);
    const KeyModifiers modifiers{.shift = terminal_detail::typed_with_shift(typed)};
    if (auto word = terminal_detail::character_key(typed, typed, modifiers)) {
      out.push_back(event_for(*word, KeyEventKind::kPress));
    }
  }
}

}  // namespace korvanta
