// The starter's title pictures as a person sees them: run headless from
// C:\KORVANTA with the sample distribution and KORVANTA_DUMP, the picture
// at each hold is the drawing the distribution encoded, in the standard
// colours, and the second one is still there when the main module starts.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bios/vga_palette.h"
#include "tests/e2e/program_run.h"
#include "tools/picture/colour_picture.h"
#include "tools/picture/title_art.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

constexpr uintmax_t kModuleBytes = 117993;

std::vector<uint8_t> read_png_rgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  if (image.width != 640 || image.height != 480) return {};
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// The first pixel where the dump differs from `picture` in the standard
// colours of the 16-colour mode; empty when none does.
std::string first_difference(const std::vector<uint8_t>& rgb, const ColourPicture& picture) {
  if (rgb.size() != 640u * 480u * 3u) return "no 640x480 picture";
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const Rgb6 colour = standard_colour(kStandardAttributePalette[picture.at(x, y)]);
      const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
      if (pixel[0] != scale_6_to_8(colour.red) || pixel[1] != scale_6_to_8(colour.green) ||
          pixel[2] != scale_6_to_8(colour.blue)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return {};
}

// The distribution installed under `prefix` as the installer leaves it in
// C:\KORVANTA; true when it holds a demo main module. Without one in this
// build, a file of its size passes the installation check; the hand-over
// then refuses it, after the pictures.
bool install_kit(const TempFolder& prefix, fs::path& install) {
  install = prefix.path() + "/drive_c/KORVANTA";
  fs::create_directories(install);
  for (const auto& entry : fs::directory_iterator(KORVANTA_DIST_FOLDER)) {
    if (entry.path().filename() != "KORVANTA.BAT") fs::copy_file(entry.path(), install / entry.path().filename());
  }
  const bool with_module = fs::exists(install / "KORVANTA.OVL");
  if (!with_module) std::ofstream(install / "KORVANTA.OVL", std::ios::binary) << std::string(kModuleBytes, '\0');
  return with_module;
}

// The starter from C:\KORVANTA, headless, its pictures dumped into `dump`.
ProgramRun run_starter(const TempFolder& prefix, const fs::path& install, const TempFolder& dump) {
  return run_program(
      {KORVANTA_STARTER_PROGRAM, {}, "x y", {{"KORVANTA_PREFIX", prefix.path()}, {"KORVANTA_DUMP", dump.path()}}},
      install.string());
}

TEST(TitlePicturesRun, EachHoldShowsItsPictureInTheStandardColours) {
  TempFolder prefix;
  TempFolder dump;
  fs::path install;
  const bool with_module = install_kit(prefix, install);

  const ProgramRun run = run_starter(prefix, install, dump);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const auto points = transcript_points(run.out);
  ASSERT_GE(points.size(), 3u) << run.out;
  EXPECT_EQ(points[0].head, "=== 0001 pause ===");
  EXPECT_EQ(points[1].head, "=== 0002 pause ===");

  EXPECT_EQ(first_difference(read_png_rgb(dump.path() + "/0001.png"), draw_night_title()), "");
  EXPECT_EQ(first_difference(read_png_rgb(dump.path() + "/0002.png"), draw_sunset_title()), "");
  if (with_module) {
    // The main module's first key wait, before it draws anything itself.
    EXPECT_EQ(points[2].head, "=== 0003 key ===");
    EXPECT_EQ(first_difference(read_png_rgb(dump.path() + "/0003.png"), draw_sunset_title()), "");
  }
}

// The picture is written by the PNG module, which the program loads and
// which reports a failure as an exception: it must reach the program across
// the module's border (the program has its own C++ runtime) and end the run
// with one line, not abort it.
TEST(TitlePicturesRun, APictureThatCannotBeWrittenEndsTheRunWithOneLine) {
  TempFolder prefix;
  TempFolder dump;
  fs::path install;
  install_kit(prefix, install);
  // A folder where the first picture's file would go.
  fs::create_directories(dump.path() + "/0001.png");

  const ProgramRun run = run_starter(prefix, install, dump);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot write " + dump.path() + "/0001.png"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace korvanta::e2e
