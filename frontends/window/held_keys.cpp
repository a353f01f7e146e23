#include "frontends/window/held_keys.h"

#include "frontends/terminal/key_delivery.h"

namespace korvanta {
namespace {

// Whether the event stores a word in the BIOS buffer (a press or repeat
// with a word, or a break key, whose word may be 0000h).
bool pushes(const DecodedKey& key) {
  return !key.modifier_only && key.kind != KeyEventKind::kRelease && (key.key.word() != 0 || key.break_vector != 0);
}

}  // namespace

void HeldKeys::add(Keyboard& keyboard, const DecodedKey& key) {
  if (held_.empty() && take(keyboard, key)) return;
  if (!pushes(key)) {
    if (!held_.empty() && !pushes(held_.back())) {
      held_.back() = key;
    } else {
      held_.push_back(key);
    }
    return;
  }
  if (keystrokes_ >= kHeldKeystrokesMost) return;
  held_.push_back(key);
  ++keystrokes_;
}

void HeldKeys::hand_on(Keyboard& keyboard) {
  while (!held_.empty() && take(keyboard, held_.front())) {
    if (pushes(held_.front())) --keystrokes_;
    held_.pop_front();
  }
}

// False, with nothing changed, when the buffer has no room for the key.
bool HeldKeys::take(Keyboard& keyboard, const DecodedKey& key) {
  if (!pushes(key)) {
    deliver_key(keyboard, key, ModifierSource::kKittyEvents);
    return true;
  }
  if (!keyboard.push(key.key)) return false;
  // The flags the key came with, then its break: what deliver_key does
  // around the push. The flags of the modifier keys' own events before it
  // are set already, so the program finds them with the key.
  DecodedKey flags = key;
  flags.modifier_only = true;
  deliver_key(keyboard, flags, ModifierSource::kKittyEvents);
  if (key.break_vector != 0) keyboard.post_break(key.break_vector);
  return true;
}

}  // namespace korvanta
