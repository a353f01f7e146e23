// The 8x16 character set of the VGA text mode: 256 glyphs in their code
// page 437 places, read at start from a font file of the host: a Linux
// console font (PSF 1 or 2, plain or gzip-compressed) that holds the PC's
// glyphs in the PC's order, or else GNU Unifont's hex file, whose glyphs are
// found by the Unicode character each byte shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// The console font of Debian's console-data, the PC's own character set.
inline constexpr std::string_view kConsoleFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
// GNU Unifont (Debian's unifont), drawn from Unicode.
inline constexpr std::string_view kUnifontHexPath = "/usr/share/unifont/unifont.hex";

struct CodePageFont {
  // Row by row from the top; bit 7 of a row byte is the leftmost pixel.
  std::array<std::array<uint8_t, kGlyphHeight>, 256> glyphs{};

  bool pixel(uint8_t character, int x, int y) const { return ((glyphs[character][y] << x) & 0x80) != 0; }
};

// Reads the first 256 glyphs of an 8x16 PSF font; nullopt with `error` set
// when the file is missing, no PSF, or of another glyph size.
std::optional<CodePageFont> load_psf_font(const std::string& path, std::string& error);

// Reads the glyph of each code page 437 byte from a Unifont hex file (lines
// "XXXX:" and 32 hex digits); a byte whose character the file lacks, or has
// only as a wide glyph, stays blank. nullopt when the file cannot be read
// or holds none of them.
std::optional<CodePageFont> load_unifont_hex(const std::string& path, std::string& error);

// The console font, else Unifont; nullopt with one plain line naming both
// packages when neither can be read.
std::optional<CodePageFont> load_code_page_font(std::string& error);

}  // namespace korvanta
