/*
 * Translates between code page 437 bytes and UTF-8 in two ways that must not be mixed up: screen
 * text, where every byte becomes its glyph, and file names, where bytes below 80h pass through
 * unchanged. Both outward directions take their characters from the one table and encode them with
 * append_utf8. The way back uses a sorted copy of the table's upper half, built on first use, and
 * a strict decoder that refuses malformed input instead of replacing it.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <utility>

namespace korvanta {

// Sixteen bytes a line; the comment names the glyphs of the line.
const std::array<char32_t, 256> kCp437ToUnicode = {
    // 00h-0Fh: blank ☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼
    0x0020,
    0x263A,
    0x263B,
    0x2665,
    0x2666,
    0x2663,
    0x2660,
    0x2022,
    0x25D8,
    0x25CB,
    0x25D9,
    0x2642,
    0x2640,
    0x266A,
    0x266B,
    0x263C,
    // 10h-1Fh: ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼
    0x25BA,
    0x25C4,
    0x2195,
    0x203C,
    0x00B6,
    0x00A7,
    0x25AC,
    0x21A8,
    0x2191,
    0x2193,
    0x2192,
    0x2190,
    0x221F,
    0x2194,
    0x25B2,
    0x25BC,
    // 20h-7Eh: ASCII
    0x0020,
    0x0021,
    0x0022,
    0x0023,
    0x0024,
    0x0025,
    0x0026,
    0x0027,
    0x0028,
    0x0029,
    0x002A,
    0x002B,
    0x002C,
    0x002D,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    0x0040,
    0x0041,
    0x0042,
    0x0043,
    0x0044,
    0x0045,
    0x0046,
    0x0047,
    0x0048,
    0x0049,
    0x004A,
    0x004B,
    0x004C,
    0x004D,
    0x004E,
    0x004F,
    0x0050,
    0x0051,
    0x0052,
    0x0053,
    0x0054,
    0x0055,
    0x0056,
    0x0057,
    0x0058,
    0x0059,
    0x005A,
    0x005B,
    0x005C,
    0x005D,
    0x005E,
    0x005F,
    0x0060,
    0x0061,
    0x0062,
    0x0063,
    0x0064,
    0x0065,
    0x0066,
    0x0067,
    0x0068,
    0x0069,
    0x006A,
    0x006B,
    0x006C,
    0x006D,
    0x006E,
    0x006F,
    0x0070,
    0x0071,
    0x0072,
    0x0073,
    0x0074,
    0x0075,
    0x0076,
    0x0077,
    // 78h-7Fh: x y z { | } ~ ⌂
    0x0078,
    0x0079,
    0x007A,
    0x007B,
    0x007C,
    0x007D,
    0x007E,
    0x2302,
    // 80h-8Fh: Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    0x00C7,
    0x00FC,
    0x00E9,
    0x00E2,
    0x00E4,
    0x00E0,
    0x00E5,
    0x00E7,
    0x00EA,
    0x00EB,
    0x00E8,
    0x00EF,
    0x00EE,
    0x00EC,
    0x00C4,
    0x00C5,
    // 90h-9Fh: É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    0x00C9,
    0x00E6,
    0x00C6,
    0x00F4,
    0x00F6,
    0x00F2,
    0x00FB,
    0x00F9,
    0x00FF,
    0x00D6,
    0x00DC,
    0x00A2,
    0x00A3,
    0x00A5,
    0x20A7,
    0x0192,
    // A0h-AFh: á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    0x00E1,
    0x00ED,
    0x00F3,
    0x00FA,
    0x00F1,
    0x00D1,
    0x00AA,
    0x00BA,
    0x00BF,
    0x2310,
    0x00AC,
    0x00BD,
    0x00BC,
    0x00A1,
    0x00AB,
    0x00BB,
    // B0h-BFh: ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    0x2591,
    0x2592,
    0x2593,
    0x2502,
    0x2524,
    0x2561,
    0x2562,
    0x2556,
    0x2555,
    0x2563,
    0x2551,
    0x2557,
    0x255D,
    0x255C,
    0x255B,
    0x2510,
    // C0h-CFh: └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    0x2514,
    0x2534,
    0x252C,
    0x251C,
    0x2500,
    0x253C,
    0x255E,
    0x255F,
    0x255A,
    0x2554,
    0x2569,
    0x2566,
    0x2560,
    0x2550,
    0x256C,
    0x2567,
    // D0h-DFh: ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    0x2568,
    0x2564,
    0x2565,
    0x2559,
    0x2558,
    0x2552,
    0x2553,
    0x256B,
    0x256A,
    0x2518,
    0x250C,
    0x2588,
    0x2584,
    0x258C,
    0x2590,
    0x2580,
    // E0h-EFh: α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    0x03B1,
    0x00DF,
    0x0393,
    0x03C0,
    0x03A3,
    0x03C3,
    0x00B5,
    0x03C4,
    0x03A6,
    0x0398,
    0x03A9,
    0x03B4,
    0x221E,
    0x03C6,
    0x03B5,
    0x2229,
    // F0h-FFh: ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ no-break space
    0x2261,
    0x00B1,
    0x2265,
    0x2264,
    0x2320,
    0x2321,
    0x00F7,
    0x2248,
    0x00B0,
    0x2219,
    0x00B7,
    0x221A,
    0x207F,
    0x00B2,
    0x25A0,
    0x00A0,
};

void append_utf8(std::string& out, char32_t code_point) {
  // Replacing such values first leaves the branches below with encodable code points only, so the
  // longest form is four bytes.
  if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    code_point = 0xFFFD;
  }
  auto byte = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    // The lead byte carries the top five bits and the next byte the low six: U+00C4 gives C0h | 3
    // = C3h and 80h | 4 = 84h.
    byte(0xC0 | code_point >> 6);
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // Four bits, then six and six: U+2588 becomes E2h 96h 88h.
    byte(0xE0 | code_point >> 12);
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | code_point >> 18);
    byte(0x80 | (code_point >> 12 & 0x3F));
    byte(0x80 | (code_point >> 6 & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

namespace {

constexpr unsigned kFirstHighByte = 0x80;

// The characters of bytes 80h-FFh, sorted, with their bytes.
const std::array<std::pair<char32_t, uint8_t>, 128>& high_bytes_by_character() {
  // Built once, on the first call; the language makes the initialisation of a local static safe
  // when threads arrive together.
  static const auto table = [] {
    std::array<std::pair<char32_t, uint8_t>, 128> sorted{};
    for (unsigned byte = kFirstHighByte; byte <= 0xFF; ++byte) {
      sorted[byte - kFirstHighByte] = {kCp437ToUnicode[byte], static_cast<uint8_t>(byte)};
    }
    // Pairs order by character first, which is what the binary search in utf8_name_to_cp437 needs.
    // The characters of the upper half are all different, so each leads back to exactly one byte.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }();
  return table;
}

// Reads one strict UTF-8 sequence at `at`; false for anything else.
bool next_code_point(std::string_view text, size_t& at, char32_t& code_point) {
  // The caller must pass a position inside the text, since the lead byte is read without a check.
  auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned lead = byte(at);
  // The leading one bits of the first byte give the length. A continuation byte (80h-BFh) or
  // anything from F8h up cannot start a sequence and yields 0.
  size_t length = lead < 0x80             ? 1
                  : (lead & 0xE0) == 0xC0 ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
  // A sequence cut off by the end of the text is refused here, before its missing bytes would be
  // read.
  if (length == 0 || at + length > text.size()) return false;
  // Strips the length marker: for two bytes 7Fh >> 2 = 1Fh, so C3h leaves 3; adding the six bits
  // of 84h makes 3 * 64 + 4 = C4h.
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    value = value << 6 | (byte(at + i) & 0x3F);
  }
  // The smallest value that needs each length, indexed by length. C0h AFh decodes to 2Fh, a slash,
  // but is below 80h and so refused as overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  // Position and result change only on success; after a failure both are as the caller left them.
  at += length;
  code_point = value;
  return true;
}

}  // namespace

std::string cp437_name_to_utf8(std::string_view dos_name) {
  std::string out;
  out.reserve(dos_name.size());
  for (char c : dos_name) {
    auto byte = static_cast<uint8_t>(c);
    // Control bytes stay raw here, while cp437_to_utf8 turns 01h into a smiling face.
    if (byte < kFirstHighByte) {
      out.push_back(c);
    } else {
      append_utf8(out, cp437_to_unicode(byte));
    }
  }
  return out;
}

bool utf8_name_to_cp437(std::string_view host_name, std::string& dos_name) {
  // The name is built up as the input is read, so a failure midway leaves the part converted so
  // far.
  dos_name.clear();
  const auto& table = high_bytes_by_character();
  for (size_t at = 0; at < host_name.size();) {
    char32_t code_point = 0;
    if (!next_code_point(host_name, at, code_point)) return false;
    // Only the upper half is searched for the rest, so a picture such as U+263A is refused and
    // does not become 01h.
    if (code_point < kFirstHighByte) {
      dos_name.push_back(static_cast<char>(code_point));
      continue;
    }
    // Byte 0 sorts before the real entry of the same character, whose byte is at least 80h, so the
    // search lands on that entry if there is one.
    auto found = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{code_point, 0});
    // When the character is absent the search stops at the next larger one, hence the second test.
    if (found == table.end() || found->first != code_point) return false;
    dos_name.push_back(static_cast<char>(found->second));
  }
  return true;
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  // Every character in the table is below U+10000 and takes at most three bytes, so the string
  // need not grow again.
  out.reserve(bytes.size() * 3);
  for (char c : bytes) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace korvanta
