/*
 * Turns characters and function key numbers into the character and scan code pairs a keyboard
 * buffer would hold. One table of key rows serves the lookups: a character's position in its row,
 * added to the row's first code, is its scan code. The Alt and Ctrl variants fold case first, then
 * replace the character part and, for Alt digits, the scan code too. Keys outside the table are
 * matched by hand.
 */
#include "platform/bios/scan_codes.h"

#include <cctype>
#include <string_view>

#include "platform/ascii_case.h"

namespace korvanta {
namespace {

// Both strings must list the keys in the same order, since an index into either one counts from
// the same first scan code.
struct KeyRow {
  std::string_view plain;
  std::string_view shifted;
  uint8_t first_scan_code;
};

// The rows of the US keyboard, left to right, with the scan code of their
// first key; the scan codes of a row are consecutive.
constexpr KeyRow kRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 2},
    {"qwertyuiop[]", "QWERTYUIOP{}", 16},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
};

}  // namespace

std::optional<uint8_t> scan_code_for_character(char character) {
  if (character == ' ') return kScanSpace;
  for (const KeyRow& row : kRows) {
    for (std::string_view keys : {row.plain, row.shifted}) {
      auto at = keys.find(character);
      // For 'd' or 'D' the index is 2 in the row that starts at 30, which gives 32 (20h).
      if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan_code + at);
    }
  }
  return std::nullopt;
}

std::optional<KeyStroke> keystroke_for_character(char character) {
  // These control characters stand in no row, so the lookup below would reject them.
  switch (character) {
    case '\r':
      return KeyStroke{13, kScanEnter};
    case 27:
      return KeyStroke{27, kScanEscape};
    case '\t':
      return KeyStroke{9, kScanTab};
    case 8:
      return KeyStroke{8, kScanBackspace};
    default:
      break;
  }
  auto scan = scan_code_for_character(character);
  if (!scan) return std::nullopt;
  return KeyStroke{static_cast<uint8_t>(character), *scan};
}

std::optional<KeyStroke> alt_keystroke(char character) {
  auto lower = to_lower_ascii(character);
  // Keeps out punctuation, which the row lookup would accept. The cast matters because isalnum is
  // undefined for negative char values.
  if (!std::isalnum(static_cast<unsigned char>(lower))) return std::nullopt;
  auto scan = scan_code_for_character(lower);
  if (!scan) return std::nullopt;
  // Alt with the top-row digits reports scan codes 78h-81h on the PC.
  if (std::isdigit(static_cast<unsigned char>(lower))) {
    // '1' has scan code 2 and gives 78h; '0', last of the digits with 11, gives 81h.
    return KeyStroke{0, static_cast<uint8_t>(*scan + 0x76)};
  }
  return KeyStroke{0, *scan};
}

std::optional<KeyStroke> ctrl_keystroke(char letter) {
  auto lower = to_lower_ascii(letter);
  if (lower < 'a' || lower > 'z') return std::nullopt;
  auto scan = scan_code_for_character(lower);
  // The dereference needs no check because the rows hold all of a to z. 'C' gives character 3 and
  // scan code 46 (2Eh).
  return KeyStroke{static_cast<uint8_t>(lower - 'a' + 1), *scan};
}

std::optional<KeyStroke> function_keystroke(int number) {
  // F1 to F10 have consecutive scan codes; F11 and F12 do not follow on, so they are handled
  // apart.
  if (number >= 1 && number <= 10) return KeyStroke{0, static_cast<uint8_t>(kScanF1 + number - 1)};
  if (number == 11) return KeyStroke{0, kScanF11};
  if (number == 12) return KeyStroke{0, kScanF12};
  return std::nullopt;
}

}  // namespace korvanta
