#include "tools/picture/own_title.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/bios/vga_palette.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_pictures.h"
#include "tools/picture/picture_encoder.h"

namespace korvanta {
namespace {

// The exact file sizes asked for below: the first goes with KORV_001.DAT, the second with
// KORV_002.DAT.
constexpr uint64_t kFirstTitleBytes = 57082;
constexpr uint64_t kSecondTitleBytes = 88122;

RgbImage image_of(const test_pictures::Picture& picture) { return {picture.width, picture.height, picture.rgb}; }

// The flat picture's standard colours come through unchanged at the
// finest rendering, doubled to 640x480.
TEST(OwnTitle, AFlatPictureKeepsItsColoursAtTheFinestRendering) {
  const OwnTitle title = make_own_title(image_of(test_pictures::flat()), "KORV_002.DAT", kSecondTitleBytes);
  ASSERT_TRUE(title.ok()) << title.error;
  EXPECT_EQ(title.rendering, Rendering::kErrorDiffusion);
  EXPECT_EQ(title.file.size(), kSecondTitleBytes);
  EXPECT_EQ(std::string(title.file.begin(), title.file.begin() + 12), "KORV_002.DAT");
  struct Spot {
    int x, y;
    uint8_t colour;
  };
  constexpr Spot kSpots[] = {{10, 10, 1}, {500, 100, 14}, {200, 300, 15}, {400, 470, 2}, {639, 479, 2}};
  for (const auto& spot : kSpots) EXPECT_EQ(title.picture.at(spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
}

// A picture of another shape fills the width or the height, centred, the
// rest black.
TEST(OwnTitle, TheAspectIsKeptWithBlackBars) {
  test_pictures::Picture wide = test_pictures::blank(100, 25);  // 4:1, shown 640x160
  test_pictures::Picture tall = test_pictures::blank(30, 60);   // 1:2, shown 240x480
  for (auto* picture : {&wide, &tall}) {
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) picture->set(x, y, 0xFF, 0xFF, 0xFF);
    }
  }
  const ColourPicture shown_wide = render_own_picture(image_of(wide), Rendering::kLines);
  EXPECT_EQ(shown_wide.at(320, 159), 0);
  EXPECT_EQ(shown_wide.at(320, 160), 15);
  EXPECT_EQ(shown_wide.at(0, 319), 15);
  EXPECT_EQ(shown_wide.at(639, 319), 15);
  EXPECT_EQ(shown_wide.at(320, 320), 0);
  const ColourPicture shown_tall = render_own_picture(image_of(tall), Rendering::kLines);
  EXPECT_EQ(shown_tall.at(199, 240), 0);
  EXPECT_EQ(shown_tall.at(200, 0), 15);
  EXPECT_EQ(shown_tall.at(439, 479), 15);
  EXPECT_EQ(shown_tall.at(440, 240), 0);
}

// Dithered finely, a photograph does not fit its size; a coarser
// rendering does, and the file is exactly the size.
TEST(OwnTitle, APhotographIsTriedCoarserUntilItFits) {
  const RgbImage photo = image_of(test_pictures::photograph_like());
  const EncodedPicture finest =
      encode_title_picture(render_own_picture(photo, Rendering::kErrorDiffusion), "KORV_001.DAT");
  // Makes sure of the test's premise: if the finest rendering did fit, no coarser one would have
  // to be tried.
  ASSERT_GT(finest.minimal_file_bytes, kFirstTitleBytes);
  const OwnTitle title = make_own_title(photo, "KORV_001.DAT", kFirstTitleBytes);
  ASSERT_TRUE(title.ok()) << title.error;
  EXPECT_NE(title.rendering, Rendering::kErrorDiffusion);
  EXPECT_EQ(title.file.size(), kFirstTitleBytes);
}

// A smooth 800x600 gradient over colours that lie between the standard
// ones, which no one standard colour shows: every rendering, the coarse
// ones it falls back to included, keeps the mean of each 40x40 block (50x50
// of the input) within 8 of 255 in red, green and blue. A block is ten 4x4
// squares and five eight-line cycles across, so its mean is the mean of
// its pixels' mixes; a mix of eight misses its colour by up to half a step
// between standard levels (85) spread over eight pixels, about 5, and the
// colour changes a little across a block. Each pixel's nearest standard
// colour misses this gradient's blue by up to 119, an ordered dithering
// onto nearest colours by 77.
TEST(OwnTitle, ASmoothGradientKeepsItsColoursInEveryRendering) {
  test_pictures::Picture gradient = test_pictures::blank(800, 600);
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const double u = x / 799.0, v = y / 599.0;
      gradient.set(x, y, test_pictures::channel(50 + 150 * u), test_pictures::channel(190 - 130 * v),
                   test_pictures::channel(70 + 120 * (1 - u) * (1 - v) + 60 * u * v));
    }
  }
  const RgbImage image = image_of(gradient);
  const OwnTitle title = make_own_title(image, "KORV_001.DAT", kFirstTitleBytes);
  ASSERT_TRUE(title.ok()) << title.error;
  EXPECT_NE(title.rendering, Rendering::kErrorDiffusion) << "the gradient should need a coarser rendering";

  constexpr int kBlock = 40, kInputBlock = 50;
  constexpr double kTolerance = 8;
  for (const Rendering rendering : kRenderings) {
    SCOPED_TRACE(std::string(rendering_name(rendering)));
    const ColourPicture shown = render_own_picture(image, rendering);
    double worst = 0;
    std::string where;
    for (int top = 0; top < kPictureHeight / kBlock; ++top) {
      for (int left = 0; left < kPictureWidth / kBlock; ++left) {
        double input[3] = {}, output[3] = {};
        for (int y = 0; y < kInputBlock; ++y) {
          for (int x = 0; x < kInputBlock; ++x) {
            const size_t at = (size_t(top * kInputBlock + y) * 800 + size_t(left * kInputBlock + x)) * 3;
            for (int c = 0; c < 3; ++c) input[c] += gradient.rgb[at + c];
          }
        }
        for (int y = 0; y < kBlock; ++y) {
          for (int x = 0; x < kBlock; ++x) {
            const Rgb6 six = standard_colour(kStandardAttributePalette[shown.at(left * kBlock + x, top * kBlock + y)]);
            output[0] += scale_6_to_8(six.red);
            output[1] += scale_6_to_8(six.green);
            output[2] += scale_6_to_8(six.blue);
          }
        }
        for (int c = 0; c < 3; ++c) {
          const double off = std::abs(input[c] / (kInputBlock * kInputBlock) - output[c] / (kBlock * kBlock));
          if (off > worst) {
            worst = off;
            where = "block " + std::to_string(left) + "," + std::to_string(top) + " channel " + std::to_string(c);
          }
        }
      }
    }
    EXPECT_LE(worst, kTolerance) << where;
  }
}

TEST(OwnTitle, APictureThatFitsInNoRenderingIsRefusedWithTheReason) {
  const OwnTitle title = make_own_title(image_of(test_pictures::busy()), "KORV_001.DAT", kFirstTitleBytes);
  EXPECT_FALSE(title.ok());
  // A refusal leaves no partial file behind, only the error text.
  EXPECT_TRUE(title.file.empty());
  EXPECT_NE(title.error.find("too detailed for the 57082 bytes of KORV_001.DAT"), std::string::npos) << title.error;
}

TEST(OwnTitle, WhatIsNoPngIsAClearError) {
  const TempFolder folder("korvanta-own-title");
  const std::string path = (folder / "not_a_png").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(path) << "GIF89a, not a PNG";
  std::string error;
  EXPECT_FALSE(read_png_picture(path, error));
  EXPECT_NE(error.find(path + ": not a PNG"), std::string::npos) << error;
  std::remove(path.c_str());
  // Emptied so that the check below sees the message of the missing file and not the earlier one.
  error.clear();
  EXPECT_FALSE(read_png_picture(path + ".missing", error));
  EXPECT_FALSE(error.empty());

  // The same path now holds a real PNG, so the outcome depends on the content and not on the name,
  // which has no extension.
  ASSERT_TRUE(test_pictures::write_png(path, test_pictures::flat()));
  auto image = read_png_picture(path, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 240);
  // Three bytes a pixel, with no padding at the end of a row.
  EXPECT_EQ(image->rgb.size(), 320u * 240u * 3u);
}

// A person's picture is read only from a regular file: a fifo or a link to
// a device ends mkdist at once with the file named.
TEST(OwnTitle, AFifoOrADeviceIsRefusedUnread) {
  const TempFolder folder("korvanta-own-title");
  const std::string fifo = (folder / "fifo.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string zero = (folder / "zero.png").string();
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const std::string& path : {fifo, zero}) {
    std::string error;
    EXPECT_FALSE(read_png_picture(path, error));
    EXPECT_EQ(error, path + ": cannot be read (not a regular file)");
  }
}

}  // namespace
}  // namespace korvanta
