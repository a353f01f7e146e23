/*
 * Draws a few known pixels straight into the video planes of a test machine, has the screen
 * written as a PNG, and reads that file back through libpng to compare sizes and colours. The
 * fixture builds the same screen before each test, so a test changes only what it is about. The
 * picture is written both by a direct call and through a transcript that is given the writer as
 * its graphics dump.
 */
#include "frontends/headless/png_dump.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontends/headless/transcript.h"
#include "platform/bios/video.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // Does no bounds check, so x and y must lie inside a picture that was really read. Pixel (1,1)
  // of a 640 wide picture starts at byte (640 + 1) * 3 = 1923.
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A failed read returns an empty picture of width 0.
Picture read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  // The buffer size follows from the format, which therefore has to be set before this.
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                  std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
  return picture;
}

class PngDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    ASSERT_TRUE(set_video_mode(*machine_, 0x12));
    folder_ = temp_.string();
    // Pixel (0,0) colour 1; pixels 8-15 of row 0 colour 8; pixel (639,479)
    // colour 15; pixel (1,1) colour 6, which the palette shows as brown.
    VgaState& vga = machine_->state().vga;
    vga.planes[0][0] = 0x80;
    vga.planes[3][1] = 0xFF;
    // Rows are 80 bytes long, so this is the last byte of row 479, and bit 0 is its rightmost
    // pixel. Set in all four planes, it gives 1 + 2 + 4 + 8 = 15.
    for (int plane = 0; plane < 4; ++plane) vga.planes[plane][479 * 80 + 79] = 0x01;
    // Byte 80 starts row 1 and 0x40 is its second pixel; planes 1 and 2 add up to 2 + 4 = 6.
    vga.planes[1][80] = 0x40;
    vga.planes[2][80] = 0x40;
  }

  std::unique_ptr<Machine> machine_;
  TempFolder temp_{"korvanta-png"};
  std::string folder_;
};

TEST_F(PngDumpTest, PixelsShowTheColoursOfTheirColourNumbers) {
  const std::string path = folder_ + "/screen.png";
  write_graphics_png(*machine_, path);
  const Picture picture = read_png(path);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 480);
  struct PixelCase {
    int x, y;
    std::array<int, 3> rgb;
  };
  // 6-bit 42 is 170 in 8 bits, 21 is 85, 63 is 255.
  constexpr PixelCase kPixels[] = {
      {0, 0, {0, 0, 170}}, {1, 0, {0, 0, 0}},           {8, 0, {85, 85, 85}},  {15, 0, {85, 85, 85}},
      {16, 0, {0, 0, 0}},  {639, 479, {255, 255, 255}}, {638, 479, {0, 0, 0}}, {1, 1, {170, 85, 0}},
  };
  // The black neighbours show that no colour spills into the next pixel.
  for (const PixelCase& c : kPixels) {
    EXPECT_EQ(picture.at(c.x, c.y), c.rgb) << "pixel " << c.x << "," << c.y;
  }
}

TEST_F(PngDumpTest, ColoursFollowTheColourTable) {
  machine_->state().vga.colour_table[1][2] = 21;  // entry 1, blue
  const std::string path = folder_ + "/faded.png";
  write_graphics_png(*machine_, path);
  EXPECT_EQ(read_png(path).at(0, 0), (std::array<int, 3>{0, 0, 85}));
}

TEST_F(PngDumpTest, TranscriptPointInGraphicsModeWritesItsPicture) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  Transcript transcript(out, folder_);
  transcript.set_graphics_dump(write_graphics_png);
  transcript.write_point(*machine_, PointKind::pause);
  std::fclose(out);
  // The first point written is numbered 0001.
  const Picture picture = read_png(folder_ + "/0001.png");
  ASSERT_EQ(picture.width, 640);
  EXPECT_EQ(picture.at(0, 0), (std::array<int, 3>{0, 0, 170}));
}

TEST_F(PngDumpTest, UnwritablePathIsOnePlainError) {
  try {
    write_graphics_png(*machine_, folder_ + "/missing/screen.png");
    FAIL() << "no error";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("missing/screen.png"), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace korvanta
