// Typed characters into code page 437: a terminal sends Unicode, the BIOS
// stores one cp437 byte.
#pragma once

#include <cstdint>
#include <optional>

namespace korvanta::terminal_detail {

// The cp437 byte of a typed character: ASCII 20h-7Eh as itself, the upper
// half (accented letters, box drawing, Greek) by the PC's glyph table;
// nullopt for characters the PC cannot show and for the pictures of the
// control codes, which no key types.
std::optional<uint8_t> cp437_from_unicode(char32_t code_point);

}  // namespace korvanta::terminal_detail
