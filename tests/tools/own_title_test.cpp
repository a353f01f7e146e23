#include "tools/picture/own_title.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/test_pictures.h"
#include "tools/picture/picture_encoder.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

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
  struct Spot { int x, y; uint8_t colour; };
  constexpr Spot kSpots[] = {{10, 10, 1}, {500, 100, 14}, {200, 300, 15}, {400, 470, 2}, {639, 479, 2}};
  for (const auto& spot : kSpots) EXPECT_EQ(title.picture.at(spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
}

// A picture of another shape fills the width or the height, centred, the
// rest black.
TEST(OwnTitle, TheAspectIsKeptWithBlackBars) {
  test_pictures::Picture wide = test_pictures::blank(100, 25);   // 4:1, shown 640x160
  test_pictures::Picture tall = test_pictures::blank(30, 60);    // 1:2, shown 240x480
  for (auto* picture : {&wide, &tall}) {
    for (int y = 0; y < picture->height; ++y) {
      for (int x = 0; x < picture->width; ++x) picture->set(x, y, 0xFF, 0xFF, 0xFF);
    }
  }
  const ColourPicture shown_wide = render_own_picture(image_of(wide), Rendering::kNearest);
  EXPECT_EQ(shown_wide.at(320, 159), 0);
  EXPECT_EQ(shown_wide.at(320, 160), 15);
  EXPECT_EQ(shown_wide.at(0, 319), 15);
  EXPECT_EQ(shown_wide.at(639, 319), 15);
  EXPECT_EQ(shown_wide.at(320, 320), 0);
  const ColourPicture shown_tall = render_own_picture(image_of(tall), Rendering::kNearest);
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
  ASSERT_GT(finest.minimal_file_bytes, kFirstTitleBytes);
  const OwnTitle title = make_own_title(photo, "KORV_001.DAT", kFirstTitleBytes);
  ASSERT_TRUE(title.ok()) << title.error;
  EXPECT_NE(title.rendering, Rendering::kErrorDiffusion);
  EXPECT_EQ(title.file.size(), kFirstTitleBytes);
}

TEST(OwnTitle, APictureThatFitsInNoRenderingIsRefusedWithTheReason) {
  const OwnTitle title = make_own_title(image_of(test_pictures::busy()), "KORV_001.DAT", kFirstTitleBytes);
  EXPECT_FALSE(title.ok());
  EXPECT_TRUE(title.file.empty());
  EXPECT_NE(title.error.find("too detailed for the 57082 bytes of KORV_001.DAT"), std::string::npos) << title.error;
}

TEST(OwnTitle, WhatIsNoPngIsAClearError) {
  const TempFolder folder("korvanta-own-title");
  const std::string path = (folder / "not_a_png").string();
  std::ofstream(path) << "GIF89a, not a PNG";
  std::string error;
  EXPECT_FALSE(read_png_picture(path, error));
  EXPECT_NE(error.find(path + ": not a PNG"), std::string::npos) << error;
  std::remove(path.c_str());
  error.clear();
  EXPECT_FALSE(read_png_picture(path + ".missing", error));
  EXPECT_FALSE(error.empty());

  ASSERT_TRUE(test_pictures::write_png(path, test_pictures::flat()));
  auto image = read_png_picture(path, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 240);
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
