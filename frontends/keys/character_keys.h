// The BIOS words of keys that type a character, with and without Shift,
// Ctrl and Alt. Terminals send characters (Unicode); the PC stores the
// cp437 character and the scan code of the key that types it.
#pragma once

#include <optional>

#include "frontends/keys/key_sequences.h"

namespace korvanta::terminal_detail {

// The character of the same key without Shift on a US keyboard ('!' gives
// '1', 'A' gives 'a', 'Ä' gives 'ä'); other characters unchanged.
char32_t unshifted_character(char32_t character);
// The character of the same key with Shift ('1' gives '!', 'ä' gives 'Ä').
char32_t shifted_character(char32_t character);
// True for characters typed with Shift held (capitals, "!@#..." on a US keyboard).
bool typed_with_shift(char32_t character);

// What the BIOS stores for the character key whose unshifted character is
// `base` and which typed `typed`: Alt and Ctrl go with `base`, a plain or
// shifted key stores `typed`. Ctrl+C carries the Ctrl-C vector, Ctrl+\ is
// the terminal user's Ctrl-Break. nullopt when the PC has no word for it
// (a character outside code page 437, Ctrl with a digit but 2 and 6).
std::optional<BiosKey> character_key(char32_t base, char32_t typed, KeyModifiers modifiers);

}  // namespace korvanta::terminal_detail
