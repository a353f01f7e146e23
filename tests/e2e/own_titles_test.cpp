// A kit with a person's own title pictures: mkdist makes it from a
// photograph-like and a flat PNG, the installer accepts the set and
// installs it, and the starter shows exactly what mkdist's previews show.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/support/test_pictures.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// Decodes a PNG to packed RGB, three bytes a pixel, and gives an empty vector when the file cannot
// be opened or decoded.
std::vector<uint8_t> read_rgb(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set after the header is read, because that call fills in the file's own format; the buffer
  // size below is worked out from this one.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// Puts the target folder and both modules before the caller's options. A refusal comes back as
// exit status and error text, so a test can expect one.
ProgramRun mkdist(const std::string& folder, std::vector<std::string> options) {
  std::vector<std::string> arguments = {folder, "--starter", KORVANTA_STARTER_MODULE, "--module", KORVANTA_DEMO_MODULE};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return run_program({KORVANTA_MKDIST_PROGRAM, arguments, "", {}});
}

// Runs `program` in `folder` with the keys and a drive C: under `prefix`.
ProgramRun run_in(const std::string& folder, const std::string& program, const std::string& keys,
                  std::vector<std::pair<std::string, std::string>> environment) {
  // The folder becomes the child's working directory: the installer is run in the new kit, the
  // starter in the installed copy.
  return run_program({program, {}, keys, std::move(environment)}, folder);
}

TEST(OwnTitles, MkdistMakesAKitTheInstallerTakesAndTheStarterShows) {
  TempFolder work;
  const std::string photo = work.path() + "/photo.png", flat = work.path() + "/flat.png";
  ASSERT_TRUE(test_pictures::write_png(photo, test_pictures::photograph_like()));
  ASSERT_TRUE(test_pictures::write_png(flat, test_pictures::flat()));
  const std::string dist = work.path() + "/dist", preview = work.path() + "/preview";
  const ProgramRun made = mkdist(dist, {"--title-1", photo, "--title-2", flat, "--preview", preview});
  ASSERT_EQ(made.exit_status, 0) << made.err;
  // The photograph's line is matched only up to its size, which leaves open the method mkdist
  // reports for it; the flat picture's method is pinned.
  EXPECT_NE(made.out.find("KORV_001.DAT from " + photo + " (800x600, "), std::string::npos) << made.out;
  EXPECT_NE(made.out.find("KORV_002.DAT from " + flat + " (320x240, Floyd-Steinberg dithering)"), std::string::npos)
      << made.out;
  // The sizes must be exact, since the starter reports a file of the wrong size as damaged.
  EXPECT_EQ(fs::file_size(dist + "/KORV_001.DAT"), 57082u);
  EXPECT_EQ(fs::file_size(dist + "/KORV_002.DAT"), 88122u);

  const std::string prefix = work.path() + "/prefix";
  fs::create_directories(prefix + "/drive_c");
  // Installer and starter get the same prefix; without it run_program would give each run a fresh
  // folder of its own, and they would not share a drive.
  const ProgramRun installed = run_in(dist, KORVANTA_INSTALLER_PROGRAM, "c Enter x", {{"KORVANTA_PREFIX", prefix}});
  ASSERT_EQ(installed.exit_status, 0) << installed.err;
  // "INSTALLATION ERFOLGREICH DURCHGEFÜHRT", spaced out on the end screen.
  ASSERT_NE(installed.out.find("E R F O L G R E I C H"), std::string::npos) << installed.out;
  EXPECT_EQ(fs::file_size(prefix + "/drive_c/KORVANTA/KORV_001.DAT"), 57082u);

  const std::string dump = work.path() + "/dump";
  const ProgramRun started = run_in(prefix + "/drive_c/KORVANTA", KORVANTA_STARTER_PROGRAM, "x y",
                                    {{"KORVANTA_PREFIX", prefix}, {"KORVANTA_DUMP", dump}});
  EXPECT_EQ(started.exit_status, 0) << started.err;
  const auto points = transcript_points(started.out);
  ASSERT_GE(points.size(), 2u) << started.out;
  // The hold of each picture, at full colour.
  const std::vector<uint8_t> first = read_rgb(dump + "/0001.png"), second = read_rgb(dump + "/0002.png");
  // 640 x 480 x 3 is 921600 bytes. An unreadable dump comes back empty and stops the test here,
  // before it could equal an equally empty preview.
  ASSERT_EQ(first.size(), 640u * 480u * 3u);
  EXPECT_TRUE(first == read_rgb(preview + "/KORV_001.png")) << "the first picture differs from its preview";
  EXPECT_TRUE(second == read_rgb(preview + "/KORV_002.png")) << "the second picture differs from its preview";
  // The comparisons above would also hold if one picture were shown and previewed twice.
  EXPECT_FALSE(first == second);
}

TEST(OwnTitles, APictureThatFitsNowhereWritesNothing) {
  TempFolder work;
  const std::string busy = work.path() + "/busy.png";
  ASSERT_TRUE(test_pictures::write_png(busy, test_pictures::busy()));
  const std::string dist = work.path() + "/dist";
  const ProgramRun made = mkdist(dist, {"--title-1", busy, "--preview", work.path() + "/preview"});
  EXPECT_EQ(made.exit_status, 1);
  EXPECT_NE(made.err.find(busy + " is too detailed for the 57082 bytes of KORV_001.DAT"), std::string::npos)
      << made.err;
  EXPECT_NE(made.err.find("nothing was written"), std::string::npos) << made.err;
  // Not even an empty folder may remain. The run below reuses dist, so its own check relies on
  // this one having found nothing there.
  EXPECT_FALSE(fs::exists(dist));
  EXPECT_FALSE(fs::exists(work.path() + "/preview"));

  const ProgramRun unreadable = mkdist(dist, {"--title-1", work.path() + "/missing.png"});
  EXPECT_EQ(unreadable.exit_status, 1);
  EXPECT_NE(unreadable.err.find("missing.png"), std::string::npos) << unreadable.err;
  EXPECT_FALSE(fs::exists(dist));
}

}  // namespace
}  // namespace korvanta::e2e
