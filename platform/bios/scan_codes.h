// What the BIOS stores for a key: the scan code of the US keyboard key that
// types a character, and the words for keys pressed with Alt or Ctrl.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/bios/keyboard.h"

namespace korvanta {

// The scan code of the key that types `character` (with or without Shift)
// on a US keyboard; nullopt for characters no single key types.
std::optional<uint8_t> scan_code_for_character(char character);

// A plain keystroke that types `character`: for printable ASCII, Enter (13),
// Escape (27), Tab (9) and Backspace (8).
std::optional<KeyStroke> keystroke_for_character(char character);

// Alt with a letter or digit: character 0 and the key's scan code (Alt+C:
// 00h, 2Eh), as the BIOS gives it.
std::optional<KeyStroke> alt_keystroke(char character);

// Ctrl with a letter: the control code 1-26 and the letter's scan code.
std::optional<KeyStroke> ctrl_keystroke(char letter);

// Function keys F1-F12 (character 0 and scan code).
std::optional<KeyStroke> function_keystroke(int number);

}  // namespace korvanta
