#include "frontends/keys/detail/cp437.h"

#include "platform/cp437.h"

namespace korvanta::terminal_detail {

std::optional<uint8_t> cp437_from_unicode(char32_t code_point) {
  if (code_point >= 0x20 && code_point <= 0x7E) return static_cast<uint8_t>(code_point);
  if (code_point < 0xA0) return std::nullopt;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (kCp437ToUnicode[byte] == code_point) return static_cast<uint8_t>(byte);
  }
  // cp437 has one sign for both ß and the Greek beta that some keyboards
  // and fonts give for it.
  if (code_point == 0x03B2) return uint8_t{0xE1};
  return std::nullopt;
}

}  // namespace korvanta::terminal_detail
