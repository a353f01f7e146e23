/*
 * Builds the 256-glyph table from one of two host fonts, the console font first and Unifont when
 * that fails. The PSF path holds the whole unpacked file in memory, checks its header and copies
 * glyphs by position. The hex path goes line by line and places each glyph at the bytes whose code
 * page 437 character it draws. Both paths give the same layout of 16 row bytes a glyph, and report
 * failure as nullopt with a line in `error`.
 */
#include "frontends/glyphs/code_page_font.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/cp437.h"

namespace korvanta {
namespace {

// A console font of 512 glyphs of 32x32 pixels is far below this.
constexpr std::size_t kMaxFontFileBytes = 1 << 20;

constexpr uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf2HeaderBytes = 32;
// Two hex digits for each one-byte row: 32 for a glyph 8 pixels wide.
constexpr std::size_t kHexDigitsNarrowGlyph = kGlyphHeight * 2;

// The whole file, gunzipped when it is compressed (zlib reads a plain file
// as it is).
std::optional<std::vector<uint8_t>> read_font_file(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read the font " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  int got = 0;
  // The size is tested after each read, so the buffer can pass the limit by less than one chunk
  // before the loop ends; the test after gzclose then refuses the file.
  while ((got = gzread(file, chunk, sizeof chunk)) > 0 && bytes.size() <= kMaxFontFileBytes) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  gzclose(file);
  if (got < 0 || bytes.size() > kMaxFontFileBytes) {
    error = "cannot read the font " + path + ": damaged or too large";
    return std::nullopt;
  }
  return bytes;
}

// Put together byte by byte, so neither the host's byte order nor the alignment of `at` matters.
uint32_t little32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return std::nullopt;
}

// One line of a hex font: the code point and, for a narrow glyph, its rows.
bool parse_hex_line(std::string_view line, char32_t& code_point, std::array<uint8_t, kGlyphHeight>& rows) {
  const std::size_t colon = line.find(':');
  // At most six digits, so the code point stays within 24 bits and the shifts below lose nothing.
  if (colon == std::string_view::npos || colon == 0 || colon > 6) return false;
  code_point = 0;
  for (char c : line.substr(0, colon)) {
    auto digit = hex_digit(c);
    if (!digit) return false;
    code_point = code_point << 4 | static_cast<char32_t>(*digit);
  }
  std::string_view digits = line.substr(colon + 1);
  while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) digits.remove_suffix(1);
  // A wide glyph has 64 digits and fails here, which makes the caller skip its line.
  if (digits.size() != kHexDigitsNarrowGlyph) return false;
  for (int row = 0; row < kGlyphHeight; ++row) {
    auto high = hex_digit(digits[2 * row]);
    auto low = hex_digit(digits[2 * row + 1]);
    if (!high || !low) return false;
    // The digits "3C" give 3 << 4 | 12 = 0x3C, the row's leftmost pixel in bit 7.
    rows[row] = static_cast<uint8_t>(*high << 4 | *low);
  }
  return true;
}

}  // namespace

std::optional<CodePageFont> load_psf_font(const std::string& path, std::string& error) {
  auto bytes = read_font_file(path, error);
  if (!bytes) return std::nullopt;
  std::size_t header = 0, glyph_count = 0, glyph_bytes = 0, height = 0, width = 0;
  // The size is tested before the magic and the header fields are read, so a short file falls
  // through to the error instead of being read past its end.
  if (bytes->size() >= kPsf1HeaderBytes && std::memcmp(bytes->data(), kPsf1Magic, 2) == 0) {
    header = kPsf1HeaderBytes;
    glyph_count = ((*bytes)[2] & 0x01) != 0 ? 512 : 256;
    // PSF 1 has one byte a row and a fixed width of 8, so the glyph's byte count is also its
    // height.
    glyph_bytes = height = (*bytes)[3];
    width = kGlyphWidth;
  } else if (bytes->size() >= kPsf2HeaderBytes && std::memcmp(bytes->data(), kPsf2Magic, 4) == 0) {
    // PSF 2 states its own header size, and the glyphs are looked for there rather than right
    // after the 32 bytes read here.
    header = little32(bytes->data() + 8);
    glyph_count = little32(bytes->data() + 16);
    glyph_bytes = little32(bytes->data() + 20);
    height = little32(bytes->data() + 24);
    width = little32(bytes->data() + 28);
  } else {
    error = "the font " + path + " is no PSF console font";
    return std::nullopt;
  }
  // This must stand before the next test, which divides by glyph_bytes: a zero from the header is
  // refused here. It also makes the 16-byte copies below match the glyph size.
  if (width != kGlyphWidth || height != kGlyphHeight || glyph_bytes != kGlyphHeight) {
    error = "the font " + path + " is " + std::to_string(width) + "x" + std::to_string(height) + ", not 8x16";
    return std::nullopt;
  }
  // The header is compared with the file size before the subtraction, which would wrap otherwise,
  // and the division avoids a product of header values that could overflow. With a 4-byte header
  // the file needs at least 4 + 256 * 16 = 4100 bytes.
  if (glyph_count < 256 || header > bytes->size() || (bytes->size() - header) / glyph_bytes < 256) {
    error = "the font " + path + " holds fewer than 256 glyphs";
    return std::nullopt;
  }
  CodePageFont font;
  // The second half of a 512-glyph font is left out.
  for (std::size_t glyph = 0; glyph < 256; ++glyph) {
    std::memcpy(font.glyphs[glyph].data(), bytes->data() + header + glyph * glyph_bytes, kGlyphHeight);
  }
  return font;
}

std::optional<CodePageFont> load_unifont_hex(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    error = "cannot read the font " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  CodePageFont font;
  int found = 0;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string_view text(line);
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    char32_t code_point = 0;
    std::array<uint8_t, kGlyphHeight> rows{};
    // Lines that give no narrow glyph are passed over without an error; the bytes they might have
    // filled stay blank.
    if (!parse_hex_line(text, code_point, rows)) continue;
    // A character may stand at more than one byte (blank at 00h, 20h and FFh).
    for (int byte = 0; byte < 256; ++byte) {
      if (cp437_to_unicode(static_cast<uint8_t>(byte)) == code_point) {
        font.glyphs[byte] = rows;
        ++found;
      }
    }
  }
  std::fclose(file);
  // `found` counts filled table places, not lines, so one blank glyph line alone can add several.
  if (found == 0) {
    error = "the font " + path + " holds no glyph of code page 437";
    return std::nullopt;
  }
  return font;
}

std::optional<CodePageFont> load_code_page_font(std::string& error) {
  std::string console_error, unifont_error;
  if (auto font = load_psf_font(std::string(kConsoleFontPath), console_error)) return font;
  if (auto font = load_unifont_hex(std::string(kUnifontHexPath), unifont_error)) return font;
  // Only the console font's reason is passed on; Unifont's is left out to keep the message to one
  // line.
  error = "no code page 437 font (install console-data or unifont): " + console_error;
  return std::nullopt;
}

}  // namespace korvanta
