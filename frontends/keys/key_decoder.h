// Turns what a terminal sends into PC key events: single bytes, UTF-8,
// the escape sequences of xterm, VT220, the Linux console and rxvt,
// xterm's modifyOtherKeys and the kitty keyboard protocol with its press,
// repeat and release events. Bytes that make no key are consumed and
// dropped; the decoder never waits longer than the caller allows plus the
// short timeouts below between the bytes of one key.
#pragma once

#include <cstdint>
#include <optional>

#include "frontends/keys/byte_source.h"
#include "frontends/keys/detail/input_reader.h"
#include "frontends/keys/key_sequences.h"
#include "platform/bios/keyboard.h"

namespace korvanta {
namespace terminal_detail {
struct ControlSequence;
}

// How long an ESC waits for a following byte before it counts as the
// Escape key; terminals send the bytes of one sequence together.
inline constexpr int kLoneEscapeTimeoutMs = 20;
// How long the decoder waits for the rest of a started sequence or UTF-8
// character before it drops it.
inline constexpr int kSequenceByteTimeoutMs = 50;

enum class KeyEventKind : uint8_t { kPress, kRepeat, kRelease };

struct DecodedKey {
  // What the BIOS stores; {0, 0} for a modifier-only event.
  KeyStroke key{0, 0};
  // The modifiers held during the event (after it, for a modifier key).
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  KeyEventKind kind = KeyEventKind::kPress;
  // A modifier key (Shift, Ctrl, Alt) pressed or released on its own;
  // only the kitty protocol reports these.
  bool modifier_only = false;
  // The break vector the key raises on a press or repeat: kVectorCtrlC
  // (23h) for Ctrl-C, kVectorCtrlBreak (1Bh) for Ctrl-Break; 0 for none.
  uint8_t break_vector = 0;
  // The shift flags of 0040:0017 (bits kShiftRight, kShiftLeft,
  // kShiftCtrl, kShiftAlt) as they stand during the event.
  uint8_t shift_flags = 0;
};

// The event of `key` for a frontend that knows the exact shift flags (the
// window, the page): Ctrl, Alt and Shift are read off `shift_flags`.
DecodedKey key_event_with_flags(const BiosKey& key, KeyEventKind kind, uint8_t shift_flags);

// The event of a modifier's press or release, or of a key without a BIOS
// word, for such a frontend: only the shift flags change.
DecodedKey flags_only_event(KeyEventKind kind, uint8_t shift_flags);

// Answers of the terminal to the frontend's queries, seen among the keys.
struct TerminalReplies {
  // The kitty keyboard flags in force (reply CSI ? flags u).
  std::optional<uint32_t> kitty_flags;
  // A primary device attributes reply (CSI ? ... c) arrived; it follows
  // the kitty reply, so once it is here a missing kitty reply means the
  // terminal does not speak the protocol.
  bool device_attributes = false;
};

// Reads from `source`, which it does not own and which must outlive it.
class KeyDecoder {
 public:
  explicit KeyDecoder(ByteSource& source) : input_(source) {}

  // The next key event. Waits up to `timeout_ms` for its first byte
  // (negative: without limit); nullopt when none arrived, or when only
  // bytes that make no key arrived.
  std::optional<DecodedKey> next(int timeout_ms);

  // True while bytes read ahead wait to be decoded.
  bool has_buffered_bytes() const { return escape_ready_ || input_.has_pending(); }
  const TerminalReplies& replies() const { return replies_; }
  // The shift flags as the modifier keys' own press and release events
  // left them; follows the keys only where the kitty protocol reports them.
  uint8_t held_shift_flags() const;

 private:
  std::optional<DecodedKey> decode(uint8_t first);
  std::optional<DecodedKey> decode_escape();
  DecodedKey escape_key() const;
  std::optional<DecodedKey> decode_single(uint8_t byte, KeyModifiers held);
  std::optional<DecodedKey> decode_introduced(char introducer, bool alt_prefix);
  std::optional<DecodedKey> decode_sequence(const terminal_detail::ControlSequence& sequence, bool alt_prefix);
  std::optional<DecodedKey> decode_key_code(uint32_t code, std::optional<uint32_t> shifted,
                                            std::optional<uint32_t> text, KeyModifiers modifiers, KeyEventKind kind);
  DecodedKey modifier_key_event(ModifierKey modifier, KeyModifiers modifiers, KeyEventKind kind);

  DecodedKey make_key(BiosKey key, KeyModifiers modifiers, KeyEventKind kind) const;
  void reconcile_held(KeyModifiers modifiers);
  uint8_t shift_flags_for(KeyModifiers modifiers) const;

  terminal_detail::InputReader input_;
  // A second ESC whose wait for a following byte has already run out.
  bool escape_ready_ = false;
  TerminalReplies replies_;
  // Modifier keys held, as the kitty protocol's modifier events tell.
  bool left_shift_ = false, right_shift_ = false;
  bool left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
};

}  // namespace korvanta
