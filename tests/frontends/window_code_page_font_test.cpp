/*
 * Writes small font files into a temporary folder and loads them through the PSF and Unifont
 * readers, then looks at single glyph rows, indexed by code page 437 character and line. One test
 * reads the installed console font instead. Fonts that cannot be used must give no font, and for
 * the PSF files written here also a one-line error naming the path.
 */
#include "frontends/glyphs/code_page_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

struct FontFixture : ::testing::Test {
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a loader opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A PSF 2 font of `count` glyphs of width x height; glyph g is filled with
  // the byte g.
  static std::string psf2(uint32_t count, uint32_t width, uint32_t height) {
    // Low byte first; the braces build the string from four chars, so zero bytes are kept.
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string bytes = "\x72\xB5\x4A\x86";
    // Four magic bytes and seven fields of four make the 32 bytes that the second field states.
    // Rows round up to whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes, so a 9x16 glyph
    // takes 32.
    for (uint32_t field : {0u, 32u, 0u, count, height * ((width + 7) / 8), height, width}) bytes += le32(field);
    // The fill byte wraps after 255: glyph 256 is filled with 0 again.
    for (uint32_t glyph = 0; glyph < count; ++glyph) bytes += std::string(height * ((width + 7) / 8), char(glyph));
    return bytes;
  }

  // Must stay declared before folder, whose initializer reads it; members are initialized in order
  // of declaration.
  TempFolder temp_folder{"korvanta-window-font"};
  std::string folder = temp_folder.string();
};

// What code page 437 puts where: the Debian console font holds the PC's
// glyphs in the PC's places.
TEST_F(FontFixture, TheConsoleFontHoldsThePcsGlyphsInTheirPlaces) {
  std::string error;
  auto font = load_psf_font(std::string(kConsoleFontPath), error);
  ASSERT_TRUE(font) << error << " (Debian: console-data)";
  for (int line = 0; line < kGlyphHeight; ++line) {
    EXPECT_EQ(font->glyphs[0x20][line], 0x00) << "blank, line " << line;
    EXPECT_EQ(font->glyphs[0xDB][line], 0xFF) << "full block, line " << line;
    EXPECT_EQ(font->glyphs[0xB3][line], 0x18) << "vertical line, line " << line;
  }
  // Counts the full rows instead of fixing which one it is, so the line may sit at any height in
  // the cell.
  int full_lines = 0;
  for (uint8_t line : font->glyphs[0xC4]) {
    EXPECT_TRUE(line == 0x00 || line == 0xFF) << "horizontal line";
    full_lines += line == 0xFF;
  }
  EXPECT_EQ(full_lines, 1);
}

TEST_F(FontFixture, APsf2FontOfTheRightSizeLoadsAndOthersAreRefusedPlainly) {
  std::string error;
  auto font = load_psf_font(write("good.psf", psf2(512, 8, 16)), error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs[0x84][15], 0x84);

  struct Bad {
    const char* name;
    std::string bytes;
  };
  // Each entry breaks one thing: width, height, glyph count, length (2000 of 32 + 256 * 16 = 4128
  // bytes) or the magic bytes.
  const Bad kBad[] = {
      {"wide.psf", psf2(256, 9, 16)},    {"short.psf", psf2(256, 8, 14)},
      {"few.psf", psf2(128, 8, 16)},     {"cut.psf", psf2(256, 8, 16).substr(0, 2000)},
      {"text.psf", "not a font at all"},
  };
  for (const Bad& bad : kBad) {
    // Cleared so that the message checked below comes from this load and not from the case before.
    error.clear();
    EXPECT_FALSE(load_psf_font(write(bad.name, bad.bytes), error)) << bad.name;
    EXPECT_NE(error.find(folder), std::string::npos) << bad.name << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << bad.name;
  }
  EXPECT_FALSE(load_psf_font(folder + "/missing.psf.gz", error));
}

TEST_F(FontFixture, AGzippedPsf1FontLoads) {
  // The explicit length is needed because the third byte is zero, where a string made from the
  // bare literal would end.
  std::string bytes("\x36\x04\x00\x10", 4);
  // Counting down makes glyph 0 solid, so a glyph left blank cannot pass; 0xE1 is 225, and 255 -
  // 225 is 0x1E.
  for (int glyph = 0; glyph < 256; ++glyph) bytes += std::string(16, char(255 - glyph));
  const std::string path = folder + "/small.psf.gz";
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  // Closing writes out the rest of the compressed data, so it has to come before the load.
  gzclose(file);
  std::string error;
  auto font = load_psf_font(path, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs[0x00][0], 0xFF);
  EXPECT_EQ(font->glyphs[0xE1][7], 0x1E);
}

TEST_F(FontFixture, UnifontGlyphsGoWhereCodePage437ShowsTheirCharacters) {
  // Two hex digits make one row of an 8-pixel glyph, so row 4 of U+0041 is its fifth pair, 18.
  // U+4E00 has no place in the code page, and neither it nor the broken line may make the load
  // fail.
  const std::string path = write("font.hex",
                                 "0041:0000000018242442427E424242420000\n"
                                 "2502:08080808080808080808080808080808\n"
                                 "00E4:0000242400003C42023E4242463A0000\n"
                                 "4E00:00000000000000000000000000000000FFFF000000000000000000000000000000\n"
                                 "broken line\n");
  std::string error;
  auto font = load_unifont_hex(path, error);
  ASSERT_TRUE(font) << error;
  EXPECT_EQ(font->glyphs[0x41][4], 0x18);  // A
  EXPECT_EQ(font->glyphs[0xB3][0], 0x08);  // │ (U+2502)
  EXPECT_EQ(font->glyphs[0x84][2], 0x24);  // ä (U+00E4)
  EXPECT_EQ(font->glyphs[0x42][4], 0x00);  // B is not in the file

  // With no character that the code page shows, the file yields no font at all, whereas a single
  // missing character only leaves a blank glyph.
  EXPECT_FALSE(load_unifont_hex(write("none.hex", "4E00:" + std::string(64, 'F') + "\n"), error));
}

}  // namespace
}  // namespace korvanta
