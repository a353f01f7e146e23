// Code page 437, the PC's character set: what each byte of the text screen
// looks like, as a Unicode code point, and UTF-8 for showing it on a host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvanta {

// The glyph the PC shows for each byte, including the pictures of 01h-1Fh
// and 7Fh. 00h is shown as a blank (as the PC shows it) and FFh as a
// no-break space, so a screen row never carries a host control character.
extern const std::array<char32_t, 256> kCp437ToUnicode;

inline char32_t cp437_to_unicode(uint8_t byte) { return kCp437ToUnicode[byte]; }

// Appends `code_point` to `out` as UTF-8; a surrogate or a value beyond
// U+10FFFF is written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

// The code page 437 bytes as they look, in UTF-8.
std::string cp437_to_utf8(std::string_view bytes);

// A DOS file name as the host's file name: bytes below 80h stay as they are,
// each byte from 80h up becomes its character in UTF-8 ("M\x84RZ" is "MÄRZ").
std::string cp437_name_to_utf8(std::string_view dos_name);

// The other way: false, and `dos_name` undefined, when `host_name` is not
// strict UTF-8 (no overlong forms, no surrogates) or holds a character beyond
// U+007F that is not one of code page 437's bytes 80h-FFh. The round trip is
// exact both ways.
bool utf8_name_to_cp437(std::string_view host_name, std::string& dos_name);

}  // namespace korvanta
