// What the page sends the server, one short text message per event:
//   "d CODE KEY MODS REPEAT"  a key went down
//   "u CODE MODS"             a key went up
//   "f 0" / "f 1"             the page lost or got the keyboard focus
// CODE is the browser's KeyboardEvent.code (letters, digits, at most 32),
// KEY the one character the key typed as hex digits of its Unicode code
// point, or "-" for a named key (Enter, Shift, F1, ...), MODS the held
// modifiers as a decimal bit set (kPageShiftLeft ...), REPEAT 0 or 1.
// Anything else is a bad message: the server closes the connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

// Longer messages are bad before they are read.
inline constexpr std::size_t kPageMessageLimitBytes = 96;
inline constexpr std::size_t kPageKeyCodeLimit = 32;

inline constexpr uint8_t kPageShiftLeft = 1;
inline constexpr uint8_t kPageShiftRight = 2;
inline constexpr uint8_t kPageCtrl = 4;
inline constexpr uint8_t kPageAltLeft = 8;
inline constexpr uint8_t kPageAltRight = 16;  // AltGr on the layouts that type German
inline constexpr uint8_t kPageNumLock = 32;
inline constexpr uint8_t kPageModifierBits = 63;

enum class PageMessageKind : uint8_t { key_down, key_up, focus };

struct PageMessage {
  PageMessageKind kind = PageMessageKind::focus;
  std::string code;       // KeyboardEvent.code
  char32_t typed = 0;     // the character the key typed; 0 for none
  uint8_t modifiers = 0;  // kPage* bits
  bool repeat = false;
  bool focused = false;  // for focus
};

// nullopt for a bad message.
std::optional<PageMessage> parse_page_message(std::string_view text);

}  // namespace korvanta
