#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace korvanta {
namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t code_point;
};

// The German letters and the frame characters both programs write, and the
// pictures the PC shows for control codes.
constexpr GlyphCase kGlyphs[] = {
    {0x84, U'\u00E4'},  // ä
    {0x94, U'\u00F6'},  // ö
    {0x81, U'\u00FC'},  // ü
    {0x8E, U'\u00C4'},  // Ä
    {0x99, U'\u00D6'},  // Ö
    {0x9A, U'\u00DC'},  // Ü
    {0xE1, U'\u00DF'},  // ß
    {0xC4, U'\u2500'},  // ─
    {0xB3, U'\u2502'},  // │
    {0xDA, U'\u250C'},  // ┌
    {0xBF, U'\u2510'},  // ┐
    {0xC0, U'\u2514'},  // └
    {0xD9, U'\u2518'},  // ┘
    {0xC3, U'\u251C'},  // ├
    {0xB4, U'\u2524'},  // ┤
    {0xCD, U'\u2550'},  // ═
    {0xBA, U'\u2551'},  // ║
    {0xC9, U'\u2554'},  // ╔
    {0xBB, U'\u2557'},  // ╗
    {0xC8, U'\u255A'},  // ╚
    {0xBC, U'\u255D'},  // ╝
    {0xC7, U'\u255F'},  // ╟
    {0xB6, U'\u2562'},  // ╢
    {0xCC, U'\u2560'},  // ╠
    {0xB9, U'\u2563'},  // ╣
    {0x00, U' '},       // shown blank
    {0x01, U'\u263A'},  // ☺
    {0x07, U'\u2022'},  // •
    {0x0D, U'\u266A'},  // ♪
    {0x1B, U'\u2190'},  // ←
    {0x1F, U'\u25BC'},  // ▼
    {0x7F, U'\u2302'},  // ⌂
    {0xFF, U'\u00A0'},  // no-break space
};

TEST(Cp437, ShowsTheGlyphsOfThePc) {
  for (const auto& glyph : kGlyphs) {
    EXPECT_EQ(cp437_to_unicode(glyph.byte), glyph.code_point) << "byte " << int{glyph.byte};
  }
}

TEST(Cp437, PrintableAsciiStaysAndEveryOtherByteHasItsOwnGlyph) {
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(byte)), static_cast<char32_t>(byte)) << byte;
  }
  // Only 00h and the blank share a look; a doubled entry would show two
  // different bytes alike.
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    char32_t glyph = cp437_to_unicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte;
    EXPECT_TRUE(glyph >= 0x20 && (glyph < 0x7F || glyph >= 0xA0)) << "byte " << byte;
  }
}

struct Utf8Case {
  char32_t code_point;
  std::string_view bytes;
};

constexpr Utf8Case kUtf8[] = {
    {U'A', "A"},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0xE4, "\xC3\xA4"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0x2500, "\xE2\x94\x80"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    {0xD800, "\xEF\xBF\xBD"},  // a lone surrogate becomes U+FFFD
    {0x110000, "\xEF\xBF\xBD"},
};

TEST(Cp437, EncodesUtf8AtEveryLengthBoundary) {
  for (const auto& item : kUtf8) {
    std::string out;
    append_utf8(out, item.code_point);
    EXPECT_EQ(out, item.bytes) << "U+" << std::hex << static_cast<uint32_t>(item.code_point);
  }
}

TEST(Cp437, ConvertsAScreenText) {
  // "Größe │" with ö (94h), ß (E1h) and │ (B3h).
  EXPECT_EQ(cp437_to_utf8("Gr\x94\xE1"
                          "e \xB3"),
            "Gr\xC3\xB6\xC3\x9F"
            "e \xE2\x94\x82");
  EXPECT_EQ(cp437_to_utf8(std::string_view("\0A", 2)), " A");
}

TEST(Cp437Names, EveryNameByteRoundTripsThroughUtf8) {
  for (int byte = 0x20; byte < 0x100; ++byte) {
    if (byte == 0x7F) continue;
    const std::string dos_name = "A" + std::string(1, static_cast<char>(byte)) + "Z";
    const std::string host_name = cp437_name_to_utf8(dos_name);
    if (byte < 0x80) {
      EXPECT_EQ(host_name, dos_name) << "byte " << byte;
    } else {
      std::string glyph;
      append_utf8(glyph, cp437_to_unicode(static_cast<uint8_t>(byte)));
      EXPECT_EQ(host_name, "A" + glyph + "Z") << "byte " << byte;
    }
    std::string back;
    ASSERT_TRUE(utf8_name_to_cp437(host_name, back)) << "byte " << byte;
    EXPECT_EQ(back, dos_name) << "byte " << byte;
    // And the host name comes back from its DOS bytes unchanged.
    EXPECT_EQ(cp437_name_to_utf8(back), host_name) << "byte " << byte;
  }
}

TEST(Cp437Names, HostNamesWithoutCodePage437BytesHaveNoDosName) {
  struct Case {
    std::string_view host;
    bool converts;
    std::string_view dos;
  };
  constexpr Case kCases[] = {
      {"M\xC3\xA4rz.txt", true, "M\x84rz.txt"},    // ä
      {"GR\xC3\x9C\xC3\x9F", true, "GR\x9A\xE1"},  // Ü ß
      {"\xE2\x95\x94", true, "\xC9"},              // ╔
      {"\xC2\xA0", true, "\xFF"},                  // the no-break space is FFh
      {"", true, ""},
      {"\x84rz.txt", false, ""},  // code page 437 bytes, not UTF-8
      {"\xC3", false, ""},        // cut short
      {"\xC3\x28", false, ""},    // no continuation byte
      {"\xA4", false, ""},        // a lone continuation byte
      {"\xC1\x81", false, ""},    // "A" in an overlong form
      {"\xE0\x81\x81", false, ""},
      {"\xED\xA0\x80", false, ""},      // a surrogate
      {"\xF4\x90\x80\x80", false, ""},  // beyond U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, ""},
      {"\xE2\x82\xAC.txt", false, ""},  // the euro sign is not in code page 437
      {"\xE2\x98\xBA", false, ""},      // the picture of 01h is no name byte
      {"e\xCC\x81", false, ""},         // e and a combining accent
  };
  for (const auto& c : kCases) {
    std::string dos;
    EXPECT_EQ(utf8_name_to_cp437(c.host, dos), c.converts) << "host name: " << c.host;
    if (c.converts) {
      EXPECT_EQ(dos, c.dos) << "host name: " << c.host;
    }
  }
}

}  // namespace
}  // namespace korvanta
