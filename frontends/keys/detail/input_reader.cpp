/*
 * Serves the decoder's bytes, handed-back ones before new ones, and assembles a UTF-8 character
 * from them one continuation byte at a time.
 */
#include "frontends/keys/detail/input_reader.h"

namespace korvanta::terminal_detail {

std::optional<uint8_t> InputReader::read(int timeout_ms) {
  if (pending_at_ < pending_.size()) {
    auto byte = static_cast<uint8_t>(pending_[pending_at_++]);
    if (pending_at_ == pending_.size()) {
      pending_.clear();
      pending_at_ = 0;
    }
    return byte;
  }
  return source_.next(timeout_ms);
}

std::optional<char32_t> read_utf8(InputReader& input, uint8_t lead, int timeout_ms) {
  size_t length = 0;
  char32_t value = 0;
  // C0h and C1h are left out, since they could only start overlong two-byte forms; that is why the
  // overlong test below covers just lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    auto byte = input.read(timeout_ms);
    if (!byte) return std::nullopt;
    if ((*byte & 0xC0) != 0x80) {
      input.push_back(*byte);
      return std::nullopt;
    }
    value = value << 6 | (*byte & 0x3Fu);
  }
  // E0 80 80 passes the byte checks but yields 0, below 800h, and is refused here.
  bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
  bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (overlong || surrogate || value > 0x10FFFF) return std::nullopt;
  return value;
}

}  // namespace korvanta::terminal_detail
