#include "frontends/modules/host_module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "frontends/launcher.h"
#include "frontends/modules/png_module.h"
#include "frontends/terminal/sixel_renderer.h"
#include "platform/bios/video.h"
#include "tests/support/child_program.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// The modules this build made, where the programs find them.
std::string built_module(const char* file_name) { return find_module(file_name); }

struct HostModuleFixture : ::testing::Test {
  void SetUp() override {
    const char* named = std::getenv(kModuleDirVariable);
    if (named != nullptr) kept = named;
  }
  void TearDown() override {
    if (kept) {
      setenv(kModuleDirVariable, kept->c_str(), 1);
    } else {
      unsetenv(kModuleDirVariable);
    }
  }

  // Runs `body` in a child (a module once loaded stays loaded), with
  // stdout and stderr caught; returns its exit status.
  int in_child(const std::function<int()>& body, std::string& err) {
    ChildProgram child(temp_folder.path());
    child.start(body, "");
    const ChildEnd ended = child.wait_for_end();
    err = ended.err;
    return ended.status;
  }

  // Launches a program that asks for the window in a child, drive C:
  // under the test's folder; returns its exit status.
  int launch_window(const std::function<int(Machine&)>& body, std::string& err) {
    return in_child(
        [this, &body] {
          setenv("KORVANTA_FRONTEND", "window", 1);
          setenv("KORVANTA_PREFIX", (folder + "/prefix").c_str(), 1);
          unsetenv("KORVANTA_MACHINE_FD");
          char name[] = "prog";
          char* argv[] = {name, nullptr};
          return launch_program(1, argv, {"prog"}, body);
        },
        err);
  }

  TempFolder temp_folder{"korvanta-host-module"};
  std::string folder = temp_folder.string();
  std::optional<std::string> kept;
};

TEST_F(HostModuleFixture, TheNamedFolderIsTheOnlyPlaceLookedIn) {
  std::ofstream(folder + "/korvanta-png.so") << "x";
  setenv(kModuleDirVariable, folder.c_str(), 1);
  EXPECT_EQ(find_module("korvanta-png.so"), folder + "/korvanta-png.so");
  EXPECT_EQ(find_module("korvanta-sixel.so"), "");
  unsetenv(kModuleDirVariable);
  // Beside the programs: this test program's ../lib, the build's.
  const std::string beside = find_module("korvanta-png.so");
  ASSERT_NE(beside, "") << "the build's lib folder holds no korvanta-png.so";
  EXPECT_NE(beside.find("/../lib/"), std::string::npos) << beside;
}

TEST_F(HostModuleFixture, AModuleThatCannotServeSaysWhyInOneLine) {
  const std::string png = built_module(kPngModuleFile);
  ASSERT_NE(png, "");
  std::ofstream(folder + "/not-elf.so") << "no shared object";
  // A shared object of another kind: zlib, which this test program maps.
  const std::string maps = read_host_file("/proc/self/maps");
  const size_t zlib_at = maps.find("/libz.so");
  ASSERT_NE(zlib_at, std::string::npos);
  const size_t path_at = maps.rfind(' ', zlib_at) + 1;
  std::filesystem::copy_file(maps.substr(path_at, maps.find('\n', zlib_at) - path_at), folder + "/no-entry.so");
  std::filesystem::copy_file(png, folder + "/other-build.so");
  struct Case {
    const char* file;
    uint32_t version;
    const char* says;
  };
  const Case kCases[] = {
      {"missing.so", kPngPartsVersion, "missing.so is not installed beside the programs"},
      {"not-elf.so", kPngPartsVersion, "cannot load "},
      {"no-entry.so", kPngPartsVersion, "is no module of this kit"},
      {"other-build.so", kPngPartsVersion + 1000, "belongs to another build of the kit"},
  };
  setenv(kModuleDirVariable, folder.c_str(), 1);
  for (const Case& item : kCases) {
    std::string error;
    EXPECT_EQ(load_module_parts(item.file, item.version, error), nullptr) << item.file;
    EXPECT_NE(error.find(item.says), std::string::npos) << item.file << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // Asked again, the same answer, without loading again.
    std::string again;
    EXPECT_EQ(load_module_parts(item.file, item.version, again), nullptr);
    EXPECT_EQ(again, error);
  }
}

TEST_F(HostModuleFixture, TheBuildsModulesLoadOnceAndServe) {
  for (const char* file : {"korvanta-png.so", "korvanta-sixel.so", "korvanta-window.so"}) {
    if (built_module(file).empty()) continue;  // a build without SDL2 has no window module
    std::string error;
    const int status = in_child(
        [file] {
          std::string why;
          const uint32_t version = std::string_view(file) == "korvanta-png.so" ? kPngPartsVersion : 0;
          // The version each module was built for, from its own header: only
          // the PNG module's is checked here, the others must refuse 0.
          const void* parts = load_module_parts(file, version, why);
          if (version == 0) return parts == nullptr && why.find("another build") != std::string::npos ? 0 : 1;
          return parts != nullptr && load_module_parts(file, version, why) == parts ? 0 : 2;
        },
        error);
    EXPECT_EQ(status, 0) << file << ": " << error;
  }
}

TEST_F(HostModuleFixture, WithoutTheModulesAWindowFallsBackAndPicturesStillShow) {
  setenv(kModuleDirVariable, folder.c_str(), 1);
  std::string err;
  // The window frontend is not there: one notice, and the headless one runs.
  const int status = launch_window(
      [](Machine& machine) { return machine.settings().frontend == FrontendKind::headless ? 0 : 9; }, err);
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("window frontend is not part of this build"), std::string::npos) << err;

  // A sixel terminal gets the picture as half blocks instead.
  const int shown = in_child(
      [] {
        auto machine = make_test_machine();
        if (!set_video_mode(*machine, kVideoModeVga640x480)) return 3;
        SixelRenderer renderer(ColourDepth::kTrueColour);
        std::string out;
        renderer.render(capture_graphics_frame(machine->state().vga), {{80, 25}, 0, 0}, out);
        const bool half_blocks = out.find("\xE2\x96\x80") != std::string::npos;
        return out.find("\x1bP") == std::string::npos && half_blocks ? 0 : 4;
      },
      err);
  EXPECT_EQ(shown, 0) << err;
}

TEST_F(HostModuleFixture, AWindowModuleThatCannotLoadStopsTheStartInOneLine) {
  std::ofstream(folder + "/korvanta-window.so") << "damaged";
  setenv(kModuleDirVariable, folder.c_str(), 1);
  std::string err;
  const int status = launch_window([](Machine&) { return 9; }, err);
  EXPECT_EQ(status, kExitBadSetting) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("the window frontend cannot start: cannot load"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvanta
