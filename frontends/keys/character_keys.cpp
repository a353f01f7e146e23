/*
 * Finds the BIOS word for a character key. character_key reduces the base character to its
 * unshifted form for Alt and Ctrl and looks it up by key; without them it converts the typed
 * character to code page 437 and adds a scan code. The shift functions rest on two symbol strings
 * that are paired by position.
 */
#include "frontends/keys/character_keys.h"

#include <string_view>

#include "frontends/keys/detail/cp437.h"
#include "platform/bios/scan_codes.h"
#include "platform/pc_constants.h"

namespace korvanta::terminal_detail {
namespace {

// The keys of a US keyboard whose shifted character is not a capital.
constexpr std::u32string_view kUnshiftedSymbols = U"`1234567890-=[]\\;',./";
// Both strings hold 21 characters, and equal positions are one key: '1' and '!' are at index 1. A
// symbol added to one needs its partner at the same place in the other.
constexpr std::u32string_view kShiftedSymbols = U"~!@#$%^&*()_+{}|:\"<>?";

struct ScanFor {
  char32_t character;
  uint8_t scan_code;
};

// The German letters sit where the German keyboard has them (as KEYB GR
// reports them); other characters outside ASCII carry scan code 0, as
// when typed with Alt and the keypad.
constexpr ScanFor kGermanKeys[] = {
    {U'\u00E4', 0x28}, {U'\u00C4', 0x28},  // ä Ä
    {U'\u00F6', 0x27}, {U'\u00D6', 0x27},  // ö Ö
    {U'\u00FC', 0x1A}, {U'\u00DC', 0x1A},  // ü Ü
    {U'\u00DF', 0x0C},                     // ß
};

// Ctrl with a key that is not a letter.
struct CtrlWord {
  char32_t base;
  BiosKey key;
};
// Each entry gives the character, the scan code and the vector: Ctrl+6 stores character 1Eh with
// scan code 07h and vector 0.
constexpr CtrlWord kCtrlWords[] = {
    {U'2', {{0x00, 0x03}, 0}},       {U'@', {{0x00, 0x03}, 0}},
    {U'6', {{0x1E, 0x07}, 0}},       {U'^', {{0x1E, 0x07}, 0}},
    {U'-', {{0x1F, 0x0C}, 0}},       {U'_', {{0x1F, 0x0C}, 0}},
    {U'[', {{0x1B, 0x1A}, 0}},       {U']', {{0x1D, 0x1B}, 0}},
    {U' ', {{0x20, kScanSpace}, 0}}, {U'\\', {{0, kScanCtrlBreak}, kVectorCtrlBreak}},
};

// F7h and D7h, the division and multiplication signs, lie among the letters but have no case.
bool is_latin1_lower(char32_t c) { return c >= 0xE0 && c <= 0xFE && c != 0xF7; }
bool is_latin1_upper(char32_t c) { return c >= 0xC0 && c <= 0xDE && c != 0xD7; }

std::optional<uint8_t> scan_code_of(char32_t character) {
  if (character < 0x80) return scan_code_for_character(static_cast<char>(character));
  for (const ScanFor& entry : kGermanKeys) {
    if (entry.character == character) return entry.scan_code;
  }
  return std::nullopt;
}

// Space comes first because it keeps its character, 20h; the keys that reach the end of the
// function store character 0 and their scan code.
std::optional<BiosKey> alt_key(char32_t base) {
  if (base == U' ') return BiosKey{{0x20, kScanSpace}, 0};
  if (base < 0x80) {
    auto character = static_cast<char>(base);
    if (auto stroke = alt_keystroke(character)) return BiosKey{*stroke, 0};
  }
  auto scan = scan_code_of(base);
  if (!scan) return std::nullopt;
  // Alt with the top row's - and = continues Alt+1..0 (78h-81h).
  if (base == U'-' || base == U'=') return BiosKey{{0, static_cast<uint8_t>(*scan + 0x76)}, 0};
  return BiosKey{{0, *scan}, 0};
}

// Expects a small letter, which character_key ensures by unshifting the base first.
std::optional<BiosKey> ctrl_key(char32_t base) {
  if (base >= U'a' && base <= U'z') {
    auto stroke = ctrl_keystroke(static_cast<char>(base));
    if (!stroke) return std::nullopt;
    return BiosKey{*stroke, base == U'c' ? kVectorCtrlC : uint8_t{0}};
  }
  for (const CtrlWord& entry : kCtrlWords) {
    if (entry.base == base) return entry.key;
  }
  return std::nullopt;
}

}  // namespace

char32_t unshifted_character(char32_t character) {
  // Small letters lie 20h above their capitals in ASCII and Latin-1 alike: C4h becomes E4h.
  if (character >= U'A' && character <= U'Z') return character + 0x20;
  if (is_latin1_upper(character)) return character + 0x20;
  auto at = kShiftedSymbols.find(character);
  return at == std::u32string_view::npos ? character : kUnshiftedSymbols[at];
}

char32_t shifted_character(char32_t character) {
  if (character >= U'a' && character <= U'z') return character - 0x20;
  if (is_latin1_lower(character) && character != 0xDF && character != 0xFF) return character - 0x20;
  auto at = kUnshiftedSymbols.find(character);
  return at == std::u32string_view::npos ? character : kShiftedSymbols[at];
}

bool typed_with_shift(char32_t character) {
  return (character >= U'A' && character <= U'Z') || is_latin1_upper(character) ||
         kShiftedSymbols.find(character) != std::u32string_view::npos;
}

std::optional<BiosKey> character_key(char32_t base, char32_t typed, KeyModifiers modifiers) {
  // With both Alt and Ctrl held, Alt decides.
  if (modifiers.alt) return alt_key(unshifted_character(base));
  if (modifiers.ctrl) return ctrl_key(unshifted_character(base));
  auto byte = cp437_from_unicode(typed);
  if (!byte) return std::nullopt;
  if (*byte < 0x80) {
    auto stroke = keystroke_for_character(static_cast<char>(*byte));
    if (!stroke) return std::nullopt;
    return BiosKey{*stroke, 0};
  }
  // A character without a known key is still stored, with scan code 0; ä becomes 84h with scan
  // code 28h.
  return BiosKey{{*byte, scan_code_of(typed).value_or(0)}, 0};
}

}  // namespace korvanta::terminal_detail
