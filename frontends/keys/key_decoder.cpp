/*
 * Decodes one key event per call: the first byte leads either to an escape sequence or to a
 * control byte or character, and the paths that make a key end in a BIOS word with its modifiers
 * and shift flags. Sequences are reduced to a normal form for a table lookup, or carry a key
 * number. Terminal replies met on the way are recorded and give no event. The held state of the
 * left and right modifier keys is shared: a sequence's modifiers must be reconciled with it before
 * the event is built, because the shift flags are computed from it.
 */
#include "frontends/keys/key_decoder.h"

#include <string>

#include "frontends/keys/character_keys.h"
#include "frontends/keys/detail/control_sequence.h"
#include "platform/pc_constants.h"

namespace korvanta {

using terminal_detail::ControlSequence;
using terminal_detail::SequenceParameters;

namespace {

constexpr uint8_t kEsc = 0x1B;
// Sequences dropped in one call before it gives the caller back control.
constexpr int kMaxDroppedPerCall = 16;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// A missing or unknown event type counts as a press, so terminals that never report one still
// type.
KeyEventKind event_kind(std::optional<uint32_t> value) {
  if (value == 2u) return KeyEventKind::kRepeat;
  if (value == 3u) return KeyEventKind::kRelease;
  return KeyEventKind::kPress;
}

KeyModifiers merged(KeyModifiers a, KeyModifiers b) {
  return KeyModifiers{.shift = a.shift || b.shift,
                      .alt = a.alt || b.alt,
                      .ctrl = a.ctrl || b.ctrl,
                      .caps_lock = a.caps_lock || b.caps_lock};
}

// Caps Lock flips the case of letters only: a letter with a different shifted form takes that,
// another its unshifted one. D7h and F7h, the multiplication and division signs, sit among the
// Latin-1 letters and are left alone.
char32_t with_caps_lock(char32_t typed) {
  char32_t shifted = terminal_detail::shifted_character(typed);
  char32_t unshifted = terminal_detail::unshifted_character(typed);
  bool letter = (typed | 0x20) >= U'a' && (typed | 0x20) <= U'z';
  bool latin1_letter = typed >= 0xC0 && typed != 0xD7 && typed != 0xF7 && typed <= 0xFE;
  if (!letter && !latin1_letter) return typed;
  return shifted != typed ? shifted : unshifted;
}

}  // namespace

std::optional<DecodedKey> KeyDecoder::next(int timeout_ms) {
  // This ESC has already had its wait, so it is delivered before anything new is read.
  if (escape_ready_) {
    escape_ready_ = false;
    return escape_key();
  }
  for (int dropped = 0; dropped < kMaxDroppedPerCall; ++dropped) {
    // Only the first byte may use the caller's wait. After a dropped sequence just the bytes
    // already there are tried, so a call can return empty before `timeout_ms` has run out.
    auto byte = input_.read(dropped == 0 ? timeout_ms : 0);
    if (!byte) return std::nullopt;
    if (auto key = decode(*byte)) return key;
  }
  return std::nullopt;
}

std::optional<DecodedKey> KeyDecoder::decode(uint8_t first) {
  if (first == kEsc) return decode_escape();
  return decode_single(first, KeyModifiers{});
}

// ESC alone is the Escape key; ESC with a key at once after it is that key
// with Alt (the terminal's meta prefix); ESC [ and ESC O start sequences.
std::optional<DecodedKey> KeyDecoder::decode_escape() {
  // Once the terminal speaks the kitty protocol, Escape and Alt+key come as
  // sequences, so an ESC byte always starts one and may wait longer.
  bool kitty = replies_.kitty_flags.has_value() && (*replies_.kitty_flags & 1u) != 0;
  int timeout_ms = kitty ? kSequenceByteTimeoutMs : kLoneEscapeTimeoutMs;
  auto second = input_.read(timeout_ms);
  if (!second) return escape_key();
  if (*second == '[' || *second == 'O') return decode_introduced(static_cast<char>(*second), false);
  if (*second == kEsc) {
    // rxvt sends Alt with a cursor key as ESC and the key's sequence.
    auto third = input_.read(timeout_ms);
    if (third && (*third == '[' || *third == 'O')) {
      return decode_introduced(static_cast<char>(*third), true);
    }
    // The first ESC is the Escape key; the second goes back ahead of the byte after it, so ESC ESC
    // x gives Escape now and Alt+x on the next call. Three bytes were read and two are handed
    // back, so decoding still moves on.
    if (third) {
      input_.push_back(kEsc);
      input_.push_back(*third);
    } else {
      // Handing this ESC back would make it wait a second time and perhaps join a byte typed
      // later, so a flag keeps it instead.
      escape_ready_ = true;
    }
    return escape_key();
  }
  return decode_single(*second, KeyModifiers{.alt = true});
}

// The dereference relies on the key table having a plain word for Escape.
DecodedKey KeyDecoder::escape_key() const {
  return make_key(*bios_key(PcKey::kEscape, KeyModifiers{}), KeyModifiers{}, KeyEventKind::kPress);
}

// A key of one byte or one UTF-8 character; `held` has Alt when it came
// after ESC.
std::optional<DecodedKey> KeyDecoder::decode_single(uint8_t byte, KeyModifiers held) {
  if (byte < 0x20 || byte == 0x7F) {
    auto control = find_control_byte(byte);
    if (!control) return std::nullopt;
    std::optional<BiosKey> key;
    if (control->key) {
      key = bios_key(*control->key, held);
    } else {
      // A control byte without a key of its own implies Ctrl: 03h is looked up as the character c
      // with Ctrl, and with Alt as well when an ESC came before it.
      held.ctrl = true;
      key = terminal_detail::character_key(control->ctrl_character, control->ctrl_character, held);
    }
    if (!key) return std::nullopt;
    return make_key(*key, held, KeyEventKind::kPress);
  }
  char32_t typed = byte;
  if (byte >= 0x80) {
    auto code_point = terminal_detail::read_utf8(input_, byte, kSequenceByteTimeoutMs);
    if (!code_point) return std::nullopt;
    typed = *code_point;
  }
  // A plain character arrives without modifier information, so Shift is inferred from the
  // character itself. The held modifier keys are not touched on this path.
  held.shift = terminal_detail::typed_with_shift(typed);
  auto key = terminal_detail::character_key(typed, typed, held);
  if (!key) return std::nullopt;
  return make_key(*key, held, KeyEventKind::kPress);
}

std::optional<DecodedKey> KeyDecoder::decode_introduced(char introducer, bool alt_prefix) {
  ControlSequence sequence;
  switch (terminal_detail::read_sequence(input_, introducer, kSequenceByteTimeoutMs, sequence)) {
    case terminal_detail::SequenceRead::kComplete:
      return decode_sequence(sequence, alt_prefix);
    case terminal_detail::SequenceRead::kNothing:
      // Nothing followed at once: the user typed Alt with [ or O.
      return decode_single(static_cast<uint8_t>(introducer), KeyModifiers{.alt = true});
    case terminal_detail::SequenceRead::kBroken:
      break;
  }
  return std::nullopt;
}

// Builds the string to look up from the introducer, the key number if there is one, and the final
// byte, while the modifiers are gathered separately. CSI 3 ; 2 ~ has key number 3 and modifier
// field 2, which gives "[3~" with Shift: Shift+Delete.
std::optional<DecodedKey> KeyDecoder::decode_sequence(const ControlSequence& sequence, bool alt_prefix) {
  SequenceParameters parameters(sequence.parameters);
  if (!parameters.valid() || sequence.unusable) return std::nullopt;
  if (sequence.private_marker != 0) {
    if (sequence.private_marker == '?' && sequence.final_byte == 'u') {
      // A reply without a number is stored as 0, so a set value still tells that the terminal
      // answered the query.
      replies_.kitty_flags = parameters.get(0).value_or(0);
    } else if (sequence.private_marker == '?' && sequence.final_byte == 'c') {
      replies_.device_attributes = true;
    }
    return std::nullopt;
  }
  if (!sequence.intermediates.empty()) return std::nullopt;

  KeyModifiers prefix{.alt = alt_prefix};
  char final_byte = sequence.final_byte;
  std::string normal_form(1, sequence.introducer);
  // A missing modifier field reads as 1, which stands for no modifiers.
  KeyModifiers modifiers = modifiers_from_parameter(parameters.get(1).value_or(1));
  KeyEventKind kind = event_kind(parameters.get(1, 1));

  if (sequence.linux_console) {
    // The second bracket keeps the console's F1, "[[A", apart from the cursor key "[A".
    normal_form += '[';
    modifiers = KeyModifiers{};
  } else if (sequence.introducer == '[' && final_byte == 'u') {
    // Field 0 holds the key with its shifted form as a subfield, and field 2 the text: CSI 97:65 ;
    // 2 u is the key a, shifted form A, with Shift.
    auto code = parameters.get(0);
    if (!code) return std::nullopt;
    return decode_key_code(*code, parameters.get(0, 1), parameters.get(2), merged(modifiers, prefix), kind);
  } else if (sequence.introducer == '[' && final_byte == '~' && parameters.get(0) == 27u && parameters.get(2)) {
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
    return decode_key_code(*parameters.get(2), std::nullopt, std::nullopt, merged(modifiers, prefix),
                           KeyEventKind::kPress);
  } else if (auto suffix = rxvt_suffix_modifiers(final_byte); suffix && sequence.introducer == '[') {
    // Plain ~ is in the suffix table too, so every numbered key passes here, and the test for 27
    // has to come first. CSI 5 ^ becomes "[5~" with Ctrl, which is Ctrl+Page Up.
    auto number = parameters.get(0);
    if (!number) return std::nullopt;
    normal_form += std::to_string(*number);
    modifiers = merged(modifiers, *suffix);
    final_byte = '~';
  } else if (sequence.introducer == 'O' && parameters.field_count() == 1) {
    // Old terminals put the modifier first: SS3 5 A.
    modifiers = modifiers_from_parameter(parameters.get(0).value_or(1));
  }
  normal_form += final_byte;

  auto entry = find_sequence_key(normal_form);
  if (!entry) return std::nullopt;
  // Modifiers implied by the sequence must join before the lookup: "[Z" without parameters becomes
  // Tab with Shift and so gets the back tab word.
  modifiers = merged(merged(modifiers, entry->implied), prefix);
  reconcile_held(modifiers);
  auto key = bios_key(entry->key, modifiers);
  if (!key) return std::nullopt;
  return make_key(*key, modifiers, kind);
}

// A key by its number, as the kitty protocol and modifyOtherKeys send it:
// a key of the kitty table, or the Unicode character of a text key.
std::optional<DecodedKey> KeyDecoder::decode_key_code(uint32_t code, std::optional<uint32_t> shifted,
                                                      std::optional<uint32_t> text, KeyModifiers modifiers,
                                                      KeyEventKind kind) {
  // The table is asked before the code is taken as a character, since codes such as 13 and 27 name
  // keys. An entry without a modifier always has a key, so the dereference below holds.
  if (auto entry = find_kitty_key(code)) {
    if (entry->modifier != ModifierKey::kNone) return modifier_key_event(entry->modifier, modifiers, kind);
    reconcile_held(modifiers);
    auto key = bios_key(*entry->key, modifiers);
    if (!key) return std::nullopt;
    return make_key(*key, modifiers, kind);
  }
  if (code > kLastCodePoint) return std::nullopt;
  reconcile_held(modifiers);
  auto base = static_cast<char32_t>(code);
  char32_t typed = base;
  // Text sent by the terminal is the finished character, so Shift and Caps Lock are not applied to
  // it again. Without it Shift comes first and Caps Lock then flips the result: a becomes A and
  // then a again.
  if (text && *text <= kLastCodePoint) {
    typed = *text;
  } else {
    if (modifiers.shift) {
      typed = shifted && *shifted <= kLastCodePoint ? static_cast<char32_t>(*shifted)
                                                    : terminal_detail::shifted_character(base);
    }
    if (modifiers.caps_lock) typed = with_caps_lock(typed);
  }
  auto key = terminal_detail::character_key(base, typed, modifiers);
  if (!key) return std::nullopt;
  return make_key(*key, modifiers, kind);
}

// The modifier key itself is tracked from its own press and release; the
// other modifiers follow the event's modifier field.
DecodedKey KeyDecoder::modifier_key_event(ModifierKey modifier, KeyModifiers modifiers, KeyEventKind kind) {
  bool down = kind != KeyEventKind::kRelease;
  bool shift_key = modifier == ModifierKey::kLeftShift || modifier == ModifierKey::kRightShift;
  bool ctrl_key = modifier == ModifierKey::kLeftCtrl || modifier == ModifierKey::kRightCtrl;
  bool alt_key = modifier == ModifierKey::kLeftAlt || modifier == ModifierKey::kRightAlt;
  KeyModifiers others = modifiers;
  // For the modifier that changed, the tracked state replaces the event's own field, so
  // reconciling leaves that pair as it was. With left Shift held, pressing right Shift then sets
  // both, and releasing one keeps the other.
  if (shift_key) others.shift = left_shift_ || right_shift_;
  if (ctrl_key) others.ctrl = left_ctrl_ || right_ctrl_;
  if (alt_key) others.alt = left_alt_ || right_alt_;
  // This has to precede the switch: `others` describes the state before the event, and applying it
  // afterwards would clear a key that was just marked as down.
  reconcile_held(others);
  switch (modifier) {
    case ModifierKey::kLeftShift:
      left_shift_ = down;
      break;
    case ModifierKey::kRightShift:
      right_shift_ = down;
      break;
    case ModifierKey::kLeftCtrl:
      left_ctrl_ = down;
      break;
    case ModifierKey::kRightCtrl:
      right_ctrl_ = down;
      break;
    case ModifierKey::kLeftAlt:
      left_alt_ = down;
      break;
    case ModifierKey::kRightAlt:
      right_alt_ = down;
      break;
    case ModifierKey::kNone:
      break;
  }
  KeyModifiers held{
      .shift = left_shift_ || right_shift_, .alt = left_alt_ || right_alt_, .ctrl = left_ctrl_ || right_ctrl_};
  DecodedKey event = make_key(BiosKey{}, held, kind);
  event.modifier_only = true;
  return event;
}

DecodedKey KeyDecoder::make_key(BiosKey key, KeyModifiers modifiers, KeyEventKind kind) const {
  DecodedKey event;
  event.key = key.stroke;
  event.ctrl = modifiers.ctrl;
  event.alt = modifiers.alt;
  event.shift = modifiers.shift;
  event.kind = kind;
  // A release never raises the break vector, so Ctrl-C acts on its press and repeats alone.
  event.break_vector = kind == KeyEventKind::kRelease ? uint8_t{0} : key.break_vector;
  event.shift_flags = shift_flags_for(modifiers);
  return event;
}

// A modifier the event says is up is up on both sides; one it says is held
// but no press was seen for is taken as the left one.
void KeyDecoder::reconcile_held(KeyModifiers modifiers) {
  auto follow = [](bool held, bool& left, bool& right) {
    if (!held) {
      left = right = false;
    } else if (!left && !right) {
      // Reached only when neither side is tracked, so a known right key stays the right one.
      left = true;
    }
  };
  follow(modifiers.shift, left_shift_, right_shift_);
  follow(modifiers.ctrl, left_ctrl_, right_ctrl_);
  follow(modifiers.alt, left_alt_, right_alt_);
}

uint8_t KeyDecoder::shift_flags_for(KeyModifiers modifiers) const {
  uint8_t flags = 0;
  if (modifiers.shift) {
    if (left_shift_) flags |= kShiftLeft;
    if (right_shift_) flags |= kShiftRight;
    // Characters decoded from plain bytes can have Shift inferred while no Shift key is tracked;
    // the left one stands in for it.
    if (!left_shift_ && !right_shift_) flags |= kShiftLeft;
  }
  if (modifiers.ctrl) flags |= kShiftCtrl;
  if (modifiers.alt) flags |= kShiftAlt;
  return flags;
}

uint8_t KeyDecoder::held_shift_flags() const {
  return shift_flags_for(KeyModifiers{
      .shift = left_shift_ || right_shift_, .alt = left_alt_ || right_alt_, .ctrl = left_ctrl_ || right_ctrl_});
}

// The flags are the source here and the three booleans follow from them. Either Shift bit sets
// `shift`; which side it was remains only in `shift_flags`.
DecodedKey key_event_with_flags(const BiosKey& key, KeyEventKind kind, uint8_t shift_flags) {
  DecodedKey event;
  event.key = key.stroke;
  event.break_vector = key.break_vector;
  event.kind = kind;
  event.shift_flags = shift_flags;
  event.ctrl = (shift_flags & kShiftCtrl) != 0;
  event.alt = (shift_flags & kShiftAlt) != 0;
  event.shift = (shift_flags & (kShiftLeft | kShiftRight)) != 0;
  return event;
}

// The modifier_only mark is what keeps deliver_key() from storing a keystroke for this event.
DecodedKey flags_only_event(KeyEventKind kind, uint8_t shift_flags) {
  DecodedKey event = key_event_with_flags(BiosKey{}, kind, shift_flags);
  event.modifier_only = true;
  return event;
}

}  // namespace korvanta
