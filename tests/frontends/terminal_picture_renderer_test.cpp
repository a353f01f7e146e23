/*
 * Draws known patterns into the planes of a test machine's VGA state and checks what the picture
 * encoders make of them. The sixel, kitty and half-block tests capture a frame, encode it, and
 * read the bytes back with libsixel, with a small base64 reader and zlib, or with a virtual
 * terminal. The result is compared with the machine's own colours. The fixture sets the 640x480
 * mode before each of its tests, so the helpers can write straight into the planes. The last test
 * needs no machine and checks only the geometry of fit_picture.
 */
#include "frontends/terminal/picture_renderer.h"

#include <gtest/gtest.h>
#include <sixel.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "frontends/sixel/sixel_encoder.h"
#include "frontends/terminal/kitty_renderer.h"
#include "frontends/terminal/sixel_renderer.h"
#include "platform/bios/vga.h"
#include "platform/bios/video.h"
#include "tests/frontends/terminal_vterm.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// Bit n of the colour goes to plane n, and the leftmost of eight pixels sits in the top bit. For x
// = 10 that is byte 1 of the line with the mask 0x80 >> 2 = 0x20; colour 3 sets it in planes 0 and
// 1. The other planes must be cleared, or the old colour would mix into the new one. Neither x nor
// y is checked against the screen.
void set_pixel(VgaState& vga, int x, int y, uint8_t colour) {
  const int offset = y * kPlaneLineBytes + x / 8;
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if (colour & (1 << plane)) {
      vga.planes[plane][offset] = static_cast<uint8_t>(vga.planes[plane][offset] | bit);
    } else {
      vga.planes[plane][offset] = static_cast<uint8_t>(vga.planes[plane][offset] & ~bit);
    }
  }
}

// Sixel gives its RGB channels in whole percent, steps of about 2.55 on a scale of 255, so a
// colour cannot come back exact. Three levels per channel absorb that rounding.
bool near(Rgb a, Rgb b) {
  return std::abs(a.red - b.red) <= 3 && std::abs(a.green - b.green) <= 3 && std::abs(a.blue - b.blue) <= 3;
}

struct PictureFixture : ::testing::Test {
  void SetUp() override {
    machine = make_test_machine();
    ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  }
  VgaState& vga() { return machine->state().vga; }

  // Sixteen bands of colour across, a different band order in each of
  // four strips down, so every colour number meets every position.
  void draw_bands() {
    // At x = 100, y = 130 the band is 2 and the strip 1, which gives colour (2 + 5 * 1) % 16 = 7.
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x)
        set_pixel(vga(), x, y, static_cast<uint8_t>((x / 40 + 5 * (y / 120)) % 16));
    }
  }
  // The upper half in colour 1 (blue), the lower half in colour 14 (yellow).
  void draw_halves() {
    for (int y = 0; y < kGraphicsHeight; ++y) {
      for (int x = 0; x < kGraphicsWidth; ++x) set_pixel(vga(), x, y, y < kGraphicsHeight / 2 ? 1 : 14);
    }
  }
  // Fades by the colour table alone and leaves the planes as they are. The division rounds down: a
  // channel of 42 at level 20 becomes 840 / 63 = 13. Level 63 gives the standard colours, level 0
  // makes all 64 entries black.
  void scale_colour_table(int level) {
    for (int entry = 0; entry < 64; ++entry) {
      Rgb6 colour = standard_colour(static_cast<uint8_t>(entry));
      vga().colour_table[entry][0] = static_cast<uint8_t>(colour.red * level / 63);
      vga().colour_table[entry][1] = static_cast<uint8_t>(colour.green * level / 63);
      vga().colour_table[entry][2] = static_cast<uint8_t>(colour.blue * level / 63);
    }
  }

  std::unique_ptr<Machine> machine;
};

TEST_F(PictureFixture, ASixelImageHoldsThePixelsInTheColoursOfTheColourTable) {
  draw_bands();
  // The planes are the same in both rounds, so the second one passes only if the faded table
  // reaches the palette of the image.
  for (int level : {63, 20}) {
    SCOPED_TRACE("fade level " + std::to_string(level));
    scale_colour_table(level);
    GraphicsFrame frame = capture_graphics_frame(vga());
    std::string sixel = encode_sixel(frame.colour_numbers, kGraphicsWidth, kGraphicsHeight, frame.colours);
    ASSERT_FALSE(sixel.empty());

    // The decoder allocates both buffers, and the test has to free them. One holds a palette index
    // per pixel, the other three bytes per colour.
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_TRUE(
        SIXEL_SUCCEEDED(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()), static_cast<int>(sixel.size()),
                                         &pixels, &width, &height, &palette, &colours, nullptr)));
    EXPECT_EQ(width, kGraphicsWidth);
    EXPECT_EQ(height, kGraphicsHeight);
    std::vector<uint8_t> rgb(size_t{kRenderRgbBytes});
    render_rgb(vga(), rgb);
    int wrong = 0;
    // The size is part of the loop condition because a smaller decoded image would be read past
    // its end. Only the first three wrong pixels are reported, to keep a failure readable.
    for (int i = 0; i < kGraphicsPixels && width == kGraphicsWidth && height == kGraphicsHeight; ++i) {
      const unsigned char* entry = palette + 3 * pixels[i];
      if (!near({entry[0], entry[1], entry[2]}, {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}) && ++wrong <= 3) {
        ADD_FAILURE() << "pixel " << i % kGraphicsWidth << "," << i / kGraphicsWidth;
      }
    }
    std::free(pixels);
    std::free(palette);
  }
}

TEST_F(PictureFixture, AKittyImageIsTheCompressedRgbPictureInChunksPlacedOverItsCells) {
  draw_bands();
  const PictureArea area{.row = 2, .column = 7, .rows = 25, .columns = 66};
  const std::string commands = kitty_image_commands(capture_graphics_frame(vga()), area);

  // Each command is ESC _ G, its keys, ';', a chunk of base64, ESC \.
  const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string payload;
  std::vector<std::string> keys;
  size_t at = 0;
  // Stops at the first bytes that are not a complete command. Then `at` falls short of the end,
  // and the check after the loop reports the rest.
  while (commands.compare(at, 3, "\x1b_G") == 0) {
    const size_t semicolon = commands.find(';', at);
    const size_t end = commands.find("\x1b\\", at);
    if (semicolon == std::string::npos || end == std::string::npos || semicolon > end) break;
    keys.push_back(commands.substr(at + 3, semicolon - at - 3));
    const std::string chunk = commands.substr(semicolon + 1, end - semicolon - 1);
    // The kitty protocol allows at most 4096 bytes of base64 in a chunk.
    EXPECT_LE(chunk.size(), 4096u);
    EXPECT_EQ(chunk.find_first_not_of(std::string(digits) + "="), std::string::npos) << "base64 only";
    payload += chunk;
    at = end + 2;
  }
  ASSERT_GE(keys.size(), 2u) << "a picture of this size comes in chunks";
  EXPECT_EQ(at, commands.size()) << "nothing but image commands";
  for (const char* key : {"a=T", "f=24", "o=z", "s=640", "v=480", "c=66", "r=25", "q=2", "m=1"}) {
    // The commas on both sides make a key match as a whole, so that s=640 is not found inside
    // s=6400.
    EXPECT_NE(("," + keys.front() + ",").find("," + std::string(key) + ","), std::string::npos) << key;
  }
  // m=0 marks the last chunk; with m=1 the terminal would go on waiting for more.
  EXPECT_EQ(keys.back(), "m=0,q=2");

  std::vector<uint8_t> packed;
  uint32_t group = 0;
  int bits = 0;
  for (char c : payload) {
    if (c == '=') break;
    // Each digit adds six bits, and a byte leaves as soon as eight are there. Over four digits the
    // count runs 6, 12 to 4, 10 to 2, 8 to 0, which yields three bytes. Old bits run off the top
    // of the unsigned group without harm, since the cast keeps only the low eight after the shift.
    group = (group << 6) | static_cast<uint32_t>(std::strchr(digits, c) - digits);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      packed.push_back(static_cast<uint8_t>(group >> bits));
    }
  }
  std::vector<uint8_t> rgb(size_t{kRenderRgbBytes});
  uLongf unpacked_bytes = static_cast<uLongf>(rgb.size());
  // unpacked_bytes goes in as the room in the buffer and comes out as the bytes written. A picture
  // too large fails here, one too short fails the next check.
  ASSERT_EQ(uncompress(rgb.data(), &unpacked_bytes, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  EXPECT_EQ(unpacked_bytes, rgb.size());
  std::vector<uint8_t> expected(size_t{kRenderRgbBytes});
  render_rgb(vga(), expected);
  EXPECT_TRUE(rgb == expected);
}

TEST_F(PictureFixture, APictureLooksTheSameWhateverItsColourNumbersWhenTheColoursAreAlike) {
  // With the whole table black the two frames differ in their colour numbers only, so the
  // comparison has to go by the colours that show.
  scale_colour_table(0);
  const GraphicsFrame black = capture_graphics_frame(vga());
  draw_bands();
  const GraphicsFrame drawn_in_black = capture_graphics_frame(vga());
  EXPECT_TRUE(same_picture(black, drawn_in_black)) << "drawing while every colour is black shows nothing";
  // The smallest step there is: a channel of 63 goes from 0 to 1, while lower ones still round
  // down to 0.
  scale_colour_table(1);
  EXPECT_FALSE(same_picture(drawn_in_black, capture_graphics_frame(vga()))) << "a fade step shows";

  // The first call has nothing to compare with and counts as a change. A call also keeps what it
  // saw, so the second one finds nothing new.
  GraphicsWatch watch;
  EXPECT_TRUE(watch.changed(vga()));
  EXPECT_FALSE(watch.changed(vga()));
  // The bands left this pixel in colour (15 + 5 * 3) % 16 = 14, so 3 is a real change.
  set_pixel(vga(), 639, 479, 3);
  EXPECT_TRUE(watch.changed(vga())) << "the last pixel";
  // A colour number reaches the table through the attribute palette, so the entry to change is not
  // number 3 itself.
  vga().colour_table[kStandardAttributePalette[3]][2] = 50;
  EXPECT_TRUE(watch.changed(vga())) << "a colour";
}

TEST_F(PictureFixture, HalfBlocksShowTheUpperAndLowerPixelsOfEachCell) {
  draw_halves();
  const TerminalGeometry geometry{{80, 25}, 0, 0};
  const PictureArea area = fit_picture(geometry, 0);
  ASSERT_EQ(area.rows, 25);
  auto renderer = make_picture_renderer(PictureProtocol::kHalfBlocks, ColourDepth::kTrueColour);
  testing::VtermScreen terminal(25, 80);
  std::string full;
  renderer->render(capture_graphics_frame(vga()), geometry, full);
  terminal.feed(full);

  const Rgb blue = text_colour_rgb(vga(), 1);
  const Rgb yellow = text_colour_rgb(vga(), 14);
  // The upper half block paints the top of a cell in the foreground and the bottom in the
  // background colour, so one cell shows two samples of the picture.
  for (int column = area.column; column < area.column + area.columns; ++column) {
    EXPECT_EQ(terminal.glyph(area.row, column), U'\u2580');
    EXPECT_TRUE(same_rgb(terminal.foreground(0, column), blue) && same_rgb(terminal.background(0, column), blue));
    EXPECT_TRUE(same_rgb(terminal.foreground(24, column), yellow) && same_rgb(terminal.background(24, column), yellow));
  }
  EXPECT_EQ(terminal.glyph(12, area.column + area.columns), 0u) << "nothing right of the picture";

  for (int y = 470; y < kGraphicsHeight; ++y) set_pixel(vga(), 0, y, 15);
  std::string change;
  renderer->render(capture_graphics_frame(vga()), geometry, change);
  EXPECT_FALSE(change.empty());
  EXPECT_LT(change.size() * 10, full.size()) << "only the changed cell";
  terminal.feed(change);
  EXPECT_FALSE(same_rgb(terminal.background(24, area.column), yellow));
}

TEST(PictureArea, TheLargest43AreaFitsTheTerminalCentred) {
  struct Case {
    TerminalGeometry geometry;
    int spare_rows;
  };
  // The two numbers after the columns and rows are the size in pixels: 720x450 makes cells of
  // 9x18. With one row spared, 24 rows are 432 pixels high, and 4:3 asks for a width of 576, or 64
  // columns.
  const Case kCases[] = {
      {{{80, 25}, 0, 0}, 0},
      {{{80, 25}, 720, 450}, 1},
      {{{200, 50}, 1800, 1000}, 1},
      {{{300, 40}, 0, 0}, 0},
  };
  for (const Case& item : kCases) {
    const TerminalGeometry& g = item.geometry;
    SCOPED_TRACE(std::to_string(g.size.columns) + "x" + std::to_string(g.size.rows));
    const PictureArea area = fit_picture(g, item.spare_rows);
    EXPECT_LE(area.column + area.columns, g.size.columns);
    EXPECT_LE(area.row + area.rows, g.size.rows - item.spare_rows);
    // An exact 4:3 area gives 0, as 576 * 3 = 432 * 4. One pixel of rounding in the height shifts
    // the result by 4.
    EXPECT_LE(std::abs(area.pixel_width * 3 - area.pixel_height * 4), 4);
    // Twice the left margin plus the width equals the terminal's width when centred. An odd
    // remainder leaves a difference of 1.
    EXPECT_LE(std::abs(2 * area.column + area.columns - g.size.columns), 1);
    // An area that touches neither limit could still grow, so it would not be the largest.
    const bool fills_width = area.columns == g.size.columns;
    const bool fills_height = area.rows == g.size.rows - item.spare_rows;
    EXPECT_TRUE(fills_width || fills_height);
  }
}

}  // namespace
}  // namespace korvanta
