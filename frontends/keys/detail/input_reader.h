// The decoder's view of its byte source: bytes read ahead can be handed
// back to start the next key, and a UTF-8 character is read as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "frontends/keys/byte_source.h"

namespace korvanta::terminal_detail {

// Reads from `source`, which it does not own.
class InputReader {
 public:
  explicit InputReader(ByteSource& source) : source_(source) {}

  // A byte handed back first, else the source's next byte.
  std::optional<uint8_t> read(int timeout_ms);
  // Hands a byte back; the caller must have read more than it hands back,
  // so decoding always moves on.
  void push_back(uint8_t byte) { pending_.push_back(static_cast<char>(byte)); }
  bool has_pending() const { return pending_at_ < pending_.size(); }

 private:
  ByteSource& source_;
  std::string pending_;
  size_t pending_at_ = 0;
};

// The character a UTF-8 sequence starting with `lead` encodes, reading its
// continuation bytes with `timeout_ms` each; nullopt for a bad lead, a
// missing or bad continuation (handed back: it starts the next key), an
// overlong form or a surrogate.
std::optional<char32_t> read_utf8(InputReader& input, uint8_t lead, int timeout_ms);

}  // namespace korvanta::terminal_detail
