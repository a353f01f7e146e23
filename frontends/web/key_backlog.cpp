#include "frontends/web/key_backlog.h"

namespace korvanta {
namespace {

bool is_keystroke(const DecodedKey& key) {
  return !key.modifier_only && key.kind != KeyEventKind::kRelease && key.key.word() != 0;
}

// The event into the keyboard; false, and the keyboard as it was, when it
// is a keystroke the buffer has no room for. Its shift flags are set before
// the key goes in, as deliver_key sets them, so they are taken back then.
bool offer(Keyboard& keyboard, const DecodedKey& key) {
  if (!is_keystroke(key)) {
    deliver_key(keyboard, key, ModifierSource::kKittyEvents);
    return true;
  }
  const uint8_t flags = keyboard.shift_flags();
  keyboard.set_shift_flags(static_cast<uint8_t>((flags & ~kHeldShiftFlags) | (key.shift_flags & kHeldShiftFlags)));
  if (keyboard.push(key.key)) return true;
  keyboard.set_shift_flags(flags);
  return false;
}

}  // namespace

void KeyBacklog::deliver(Keyboard& keyboard, std::span<const DecodedKey> events) {
  for (const DecodedKey& key : events) {
    if (key.break_vector != 0 && key.kind != KeyEventKind::kRelease) {
      waiting_.clear();
      deliver_key(keyboard, key, ModifierSource::kKittyEvents);
      continue;
    }
    waiting_.push_back(key);
  }
  drain(keyboard);
}

void KeyBacklog::drain(Keyboard& keyboard) {
  while (!waiting_.empty() && offer(keyboard, waiting_.front())) waiting_.pop_front();
}

}  // namespace korvanta
