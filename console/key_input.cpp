#include "console/key_input.h"

#include <optional>

#include "platform/bios/break_keys.h"
#include "platform/machine/frontend.h"
#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

// The enhanced keyboard's grey cursor and editing keys arrive with E0h in
// place of the character code; they have no character either.
constexpr uint8_t kExtendedKeyMarker = 0xE0;

}  // namespace

std::string key_text(KeyStroke key) {
  bool no_character = key.character == 0 || (key.character == kExtendedKeyMarker && key.scan_code != 0);
  if (no_character) return std::string{'\0', static_cast<char>(key.scan_code)};
  return std::string(1, static_cast<char>(key.character));
}

std::string KeyInput::read_key() {
  // A break key posted since the last poll reaches its vector first.
  deliver_pending_break(machine_);
  Keyboard keyboard(machine_);
  std::optional<KeyStroke> key = keyboard.pop();
  if (!key) {
    if (Frontend* frontend = machine_.frontend()) {
      if (!frontend->on_empty_poll(machine_)) {
        throw SessionEnded{kExitInputEnded, "the key input ended while the program was waiting for a key"};
      }
      key = keyboard.pop();
    }
  }
  if (!key) {
    throttle_.on_empty_poll();
    return {};
  }
  throttle_.on_key();
  return key_text(*key);
}

void KeyInput::flush_keys() { Keyboard(machine_).flush(); }

bool KeyInput::modifier_held() const {
  uint8_t flags = Keyboard(machine_).shift_flags();
  return (flags & (kShiftCtrl | kShiftAlt)) != 0;
}

}  // namespace korvanta
