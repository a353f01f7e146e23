/*
 * Drives the emulated VGA through its ports and plane memory, then checks the colour table, the
 * planes and the rendered bytes. Port writes set an index first and data after it, and the device
 * remembers both, so the order of the out() calls is part of each test. Memory writes pass through
 * the map mask into the four planes. Colour numbers are then put together from the planes, and
 * rendering turns them into RGB through the palette and the colour table. Each test starts with a
 * new machine, so the standard colours are in place.
 */
#include "platform/bios/vga.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

class VgaTest : public ::testing::Test {
 protected:
  void SetUp() override { machine_ = make_test_machine(); }
  VgaState& vga() { return machine_->state().vga; }
  void out(uint16_t port, uint8_t value) { vga_port_write(*machine_, port, value); }
  uint8_t in(uint16_t port) { return vga_port_read(*machine_, port); }
  // Every three values make one entry, red, green, blue, and a longer list runs on into the
  // following entries.
  void out_dac_data(std::initializer_list<uint8_t> values) {
    for (uint8_t value : values) out(kPortDacData, value);
  }
  void expect_entry(int entry, uint8_t red, uint8_t green, uint8_t blue) {
    EXPECT_EQ(vga().colour_table[entry][0], red) << "entry " << entry;
    EXPECT_EQ(vga().colour_table[entry][1], green) << "entry " << entry;
    EXPECT_EQ(vga().colour_table[entry][2], blue) << "entry " << entry;
  }

  std::unique_ptr<Machine> machine_;
};

TEST_F(VgaTest, ColourTableWritesTakeRedGreenBlueThenMoveToTheNextEntry) {
  out(kPortDacWriteIndex, 5);
  out_dac_data({10, 20, 30, 1, 2, 3});
  expect_entry(5, 10, 20, 30);
  expect_entry(6, 1, 2, 3);
  // The index moved by itself from 5 to 7, one step for each complete set of three.
  EXPECT_EQ(in(kPortDacWriteIndex), 7);

  // Two of three values leave entry 7 as it was; a new index starts over at red.
  out(kPortDacData, 40);
  out(kPortDacData, 41);
  // 42, 42, 42 is what entry 7 held from the start: red and green are held back until blue
  // arrives.
  expect_entry(7, 42, 42, 42);
  out(kPortDacWriteIndex, 8);
  out_dac_data({50, 51, 52});
  expect_entry(8, 50, 51, 52);
  expect_entry(7, 42, 42, 42);
}

TEST_F(VgaTest, ColourTableKeepsSixBitsAndTheIndexWrapsAfterEntry255) {
  out(kPortDacWriteIndex, 255);
  // Only the low six bits count: 0xFF becomes 63, 0x40 becomes 0 and 0xC1 becomes 1. The second
  // three values land in entry 0, as the index wraps from 255.
  out_dac_data({0xFF, 0x40, 0x7F, 0xC1, 0x02, 0x03});
  expect_entry(255, 63, 0, 63);
  expect_entry(0, 1, 2, 3);
  EXPECT_EQ(in(kPortDacWriteIndex), 1);
}

TEST_F(VgaTest, ColourTableReadsGiveTheStandardEntriesInTurn) {
  out(kPortDacReadIndex, 20);  // brown's entry
  std::vector<uint8_t> read;
  // Reading steps on like writing does: three values from entry 20, then three from entry 21
  // without a new index.
  for (int i = 0; i < 6; ++i) read.push_back(in(kPortDacData));
  EXPECT_EQ(read, (std::vector<uint8_t>{42, 21, 0, 42, 21, 42}));

  // This seventh read takes only the red of entry 22, so the sequence stands in the middle of an
  // entry when the next index is set.
  in(kPortDacData);  // a read index set anew starts at red again
  out(kPortDacReadIndex, 63);
  EXPECT_EQ(in(kPortDacData), 63);
  EXPECT_EQ(in(kPortDacData), 63);
  EXPECT_EQ(in(kPortDacData), 63);
  out(kPortDacReadIndex, 255);
  // Uses up the three values of entry 255, so that the next read has to wrap.
  for (int i = 0; i < 3; ++i) in(kPortDacData);
  EXPECT_EQ(in(kPortDacData), 0) << "entry 0 follows entry 255";
}

TEST_F(VgaTest, MapMaskSelectsThePlanesAMemoryWriteReaches) {
  out(kPortSequencerIndex, kSequencerMapMask);
  // Binary 0101 selects planes 0 and 2, so planes 1 and 3 must stay 0 after the writes below.
  out(kPortSequencerData, 0x05);
  EXPECT_EQ(in(kPortSequencerIndex), kSequencerMapMask);
  EXPECT_EQ(in(kPortSequencerData), 0x05);
  vga_memory_write(*machine_, 100, 0xAB);
  // The last offset of a 64 KB plane, to show that the whole range can be written.
  vga_memory_write(*machine_, 0xFFFF, 0x11);
  EXPECT_EQ(vga().planes[0][100], 0xAB);
  EXPECT_EQ(vga().planes[1][100], 0x00);
  EXPECT_EQ(vga().planes[2][100], 0xAB);
  EXPECT_EQ(vga().planes[3][100], 0x00);
  EXPECT_EQ(vga().planes[2][0xFFFF], 0x11);

  // Data for another sequencer register leaves the map mask alone.
  out(kPortSequencerIndex, 4);
  out(kPortSequencerData, 0x0E);
  out(kPortSequencerIndex, kSequencerMapMask);
  EXPECT_EQ(in(kPortSequencerData), 0x05);

  // The index still selects the map mask, so the data alone is enough. Now only plane 3 is
  // written, and plane 0 keeps its 0xAB from before.
  out(kPortSequencerData, 0x08);
  vga_memory_write(*machine_, 100, 0xCD);
  EXPECT_EQ(vga().planes[0][100], 0xAB);
  EXPECT_EQ(vga().planes[3][100], 0xCD);
}

TEST_F(VgaTest, ColourNumbersComeFromOneBitOfEachPlane) {
  // Scan line 3, bytes 1 and 2: pixels 8-23.
  const int offset = 3 * kPlaneLineBytes + 1;
  // The leftmost pixel is the top bit of its byte: 0x20 in byte 1 is x 8 + 2 = 10. The plane
  // number gives the bit of the colour, so plane 2 adds 4.
  vga().planes[0][offset] = 0x80;      // x 8: bit 0
  vga().planes[1][offset] = 0x40;      // x 9: bit 1
  vga().planes[2][offset] = 0x20;      // x 10: bit 2
  vga().planes[3][offset] = 0x01;      // x 15: bit 3
  vga().planes[0][offset + 1] = 0x80;  // x 16: all four bits
  vga().planes[1][offset + 1] = 0x80;
  vga().planes[2][offset + 1] = 0x80;
  vga().planes[3][offset + 1] = 0x81;  // and bit 3 alone at x 23
  struct Case {
    int x, y;
    uint8_t colour;
  };
  constexpr Case kCases[] = {{8, 3, 1},  {9, 3, 2}, {10, 3, 4}, {11, 3, 0}, {15, 3, 8},  {16, 3, 15},
                             {23, 3, 8}, {8, 2, 0}, {8, 4, 0},  {-1, 3, 0}, {640, 3, 0}, {8, 480, 0}};
  for (const Case& c : kCases) {
    EXPECT_EQ(colour_number_at(vga(), c.x, c.y), c.colour) << "x " << c.x << " y " << c.y;
  }
}

TEST_F(VgaTest, RenderShowsTheSixteenStandardColours) {
  // Colour c at pixel c of the top line, then the rest of the screen in 0.
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    for (int x = 0; x < 16; ++x) {
      // Pixel 5 is binary 101, so it sets the bit 0x80 >> 5 = 0x04 in planes 0 and 2.
      if (x & (1 << plane)) vga().planes[plane][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  // These are eight-bit values, widened from the six-bit colour table: 21 becomes 85, 42 becomes
  // 170 and 63 becomes 255.
  constexpr std::array<std::array<uint8_t, 3>, 16> kStandard = {{
      {0, 0, 0},
      {0, 0, 170},
      {0, 170, 0},
      {0, 170, 170},
      {170, 0, 0},
      {170, 0, 170},
      {170, 85, 0},
      {170, 170, 170},
      {85, 85, 85},
      {85, 85, 255},
      {85, 255, 85},
      {85, 255, 255},
      {255, 85, 85},
      {255, 85, 255},
      {255, 255, 85},
      {255, 255, 255},
  }};
  // The filler 0x77 is none of the expected values, so a byte that rendering skipped shows up.
  std::vector<uint8_t> rgb(kRenderRgbBytes, 0x77);
  render_rgb(vga(), rgb);
  for (int x = 0; x < 16; ++x) {
    std::array<uint8_t, 3> shown = {rgb[3 * x], rgb[3 * x + 1], rgb[3 * x + 2]};
    EXPECT_EQ(shown, kStandard[x]) << "colour " << x;
  }
  EXPECT_EQ(rgb[kRenderRgbBytes - 1], 0);

  // A new value in entry 20 changes what colour 6 shows.
  out(kPortDacWriteIndex, 20);
  out_dac_data({63, 0, 21});
  // The buffer is a picture of one moment, so the new table value appears only after rendering
  // again.
  render_rgb(vga(), rgb);
  EXPECT_EQ(rgb[3 * 6], 255);
  EXPECT_EQ(rgb[3 * 6 + 1], 0);
  EXPECT_EQ(rgb[3 * 6 + 2], 85);
}

TEST_F(VgaTest, RenderIntoASmallerBufferFillsOnlyWhatFits) {
  vga().planes[3][0] = 0x80;
  std::vector<uint8_t> rgb(4, 0x77);
  render_rgb(vga(), std::span<uint8_t>(rgb).first(4));
  // Four bytes hold one whole pixel, colour 8 as 85, 85, 85. The fourth byte keeps its filler,
  // since no part of a second pixel is written.
  EXPECT_EQ(rgb, (std::vector<uint8_t>{85, 85, 85, 0x77}));
}

}  // namespace
}  // namespace korvanta
