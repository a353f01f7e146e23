// The kit as build/dist delivers it, the way a person meets it: the
// installer copies it from the diskette onto a drive C: with exactly the
// 850000 free bytes it asks for, and KORVANTA typed at C:\ runs the batch
// file, the starter's program module and the hand-over to the demo main
// module, and the prompt comes back. And the delivered files themselves: KORVANTA.EXE of the
// manifest's size, a starter that joins the machine without linking a
// frontend's libraries, a set that fits the diskette.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console/program_module.h"
#include "frontends/module_image/image_reader.h"
#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// "D U R C H G E F Ü H R T"
const std::string kBlockTitle =
    "\xC3\x9C"
    "bergabe an das Hauptmodul";  // Ü

std::vector<uint8_t> bytes_of(const std::string& path) {
  const std::string text = read_host_file(path);
  return {text.begin(), text.end()};
}

uint64_t in_clusters(uint64_t bytes, uint64_t cluster_bytes) {
  return (bytes + cluster_bytes - 1) / cluster_bytes * cluster_bytes;
}

bool holds(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(DeliveredKit, KorvantaExeIsTheStartersModuleOfExactlyTheManifestsSize) {
  const std::vector<uint8_t> file = bytes_of(std::string(KORVANTA_DIST_FOLDER) + "/KORVANTA.EXE");
  ASSERT_EQ(file.size(), 66009u);
  ASSERT_TRUE(std::equal(kModuleMagic.begin(), kModuleMagic.end(), file.begin()));
  const ModuleHeader header = read_module_header(std::span(file).first<kModuleHeaderBytes>());
  EXPECT_EQ(module_refusal(file, file.size(), {false, 640 * 1024, module_runtime_id()}), 0);
  EXPECT_EQ(header.encoding, static_cast<uint8_t>(ImageEncoding::packed));
  const auto program =
      module_host_program(header, std::span(file).subspan(kModuleHeaderBytes, header.image_bytes), unpack_module_image);
  ASSERT_TRUE(program);
  // A process that joins shows nothing itself: the program names none of
  // the window's, the sound card's or the pictures' libraries.
  for (const char* library : {"libSDL2", "libsixel", "libpng", "libinih"}) {
    EXPECT_FALSE(holds(*program, library)) << library;
  }
  // Stripped: no symbol table's names of the kit's own functions.
  EXPECT_FALSE(holds(*program, "ShowTitlePicture")) << "the starter's program is not stripped";
}

// The starter's program, run by hand on the host with no machine to join,
// refuses with one line and runs nothing.
TEST(DeliveredKit, TheStartersProgramWithoutAMachineSaysSoAndRunsNothing) {
  const std::vector<uint8_t> file = bytes_of(std::string(KORVANTA_DIST_FOLDER) + "/KORVANTA.EXE");
  ASSERT_GE(file.size(), kModuleHeaderBytes);
  const ModuleHeader header = read_module_header(std::span(file).first<kModuleHeaderBytes>());
  ASSERT_LE(kModuleHeaderBytes + header.image_bytes, file.size());
  const auto program =
      module_host_program(header, std::span(file).subspan(kModuleHeaderBytes, header.image_bytes), unpack_module_image);
  ASSERT_TRUE(program);
  TempFolder folder;
  const std::string path = folder.path() + "/starter";
  write_host_file(path, std::string(program->begin(), program->end()));
  fs::permissions(path, fs::perms::owner_all);
  const ProgramRun run = run_program({path, {}, "", {{"KORVANTA_PREFIX", folder.path()}}});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "KORVANTA.EXE: runs only on a running machine: start it from the command interpreter\n");
  EXPECT_EQ(run.out, "");
}

// The seventeen files on the diskette (512-byte clusters) and on the drive
// with exactly 850000 free bytes (clusters of 16 bytes), and on a drive of
// 4 KiB clusters that passes the installer's check. Beside them lies the
// diskette image of the same files, KORVANTA.IMG.
TEST(DeliveredKit, TheSetFitsTheDisketteWithRoomAndEveryDriveThatPassesTheCheck) {
  struct SpaceCase {
    uint64_t cluster_bytes;
    uint64_t most_bytes;
  };
  const SpaceCase kCases[] = {{512, 1457664 - 512 * 1024}, {16, 850000}, {4096, 850000}};
  for (const SpaceCase& c : kCases) {
    uint64_t total = 0;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(KORVANTA_DIST_FOLDER)) {
      if (entry.path().filename() == "KORVANTA.IMG") continue;
      total += in_clusters(entry.file_size(), c.cluster_bytes);
      ++files;
    }
    EXPECT_EQ(files, 17);
    EXPECT_LE(total, c.most_bytes) << "clusters of " << c.cluster_bytes;
  }
}

TEST(DeliveredKit, InstalledOntoExactly850000FreeBytesItStartsAndHandsOver) {
  TempFolder folder;
  const std::string diskette = folder.path() + "/diskette";
  const std::string prefix = folder.path() + "/prefix";
  fs::copy(KORVANTA_DIST_FOLDER, diskette);
  fs::create_directories(prefix + "/drive_c");
  const std::vector<std::pair<std::string, std::string>> environment = {{"KORVANTA_PREFIX", prefix},
                                                                        {"KORVANTA_DRIVE_C_FREE", "850000"}};

  const ProgramRun installed = run_program({KORVANTA_INSTALLER_PROGRAM, {}, "c Enter x", environment}, diskette);
  // The batch file hands its parameters on: the M numbers reach the block.
  const ProgramRun started = run_program(
      {KORVANTA_COMMAND_PROGRAM, {}, "K O R V A N T A Space / M 7 : 9 Enter x x E X I T Enter", environment},
      prefix + "/drive_c");

  ASSERT_EQ(installed.exit_status, 0) << installed.err;
  const std::vector<std::string> end = last_rows(installed);
  ASSERT_EQ(end.size(), 25u) << installed.out;
  EXPECT_EQ(end[9], framed(kSuccessBand, 2));
  for (const auto& entry : fs::directory_iterator(diskette)) {
    const std::string name = entry.path().filename().string();
    if (name == "KORVANTA.IMG") continue;  // the diskette image beside the files
    const std::string copy = prefix + "/drive_c" + (name == "KORVANTA.BAT" ? "/" : "/KORVANTA/") + name;
    EXPECT_EQ(read_host_file(copy), read_host_file(entry.path().string())) << name;
  }

  EXPECT_EQ(started.exit_status, 0) << started.err;
  EXPECT_EQ(started.err, "");
  const std::vector<TranscriptPoint> points = transcript_points(started.out);
  // The starter's two holds of the title pictures, in the graphics mode.
  const auto pauses = std::count_if(points.begin(), points.end(), [](const TranscriptPoint& point) {
    return point.head.ends_with(" pause ===") && point.lines.size() == 1 && point.lines[0].starts_with("(graphics");
  });
  EXPECT_EQ(pauses, 2) << started.out;
  // The demo main module's screen shows the block the starter handed over.
  const auto block = std::find_if(points.begin(), points.end(), [](const TranscriptPoint& point) {
    return point.lines.size() == 25 && point.lines[2].find(kBlockTitle) != std::string::npos;
  });
  ASSERT_NE(block, points.end()) << started.out;
  const std::string fields[] = {"mFirst = 7", "mSecond = 9", "mGiven = 1", "mDefaulted = 0"};
  // Rows 7 to 10, each field from column 22 inside the frame's side at 16.
  for (size_t i = 0; i < std::size(fields); ++i) {
    const std::string expected = std::string(15, ' ') + "\xE2\x95\x91" + std::string(5, ' ') + fields[i] + " ";
    EXPECT_EQ(block->lines[6 + i].substr(0, expected.size()), expected);
  }
  // The module clears the screen before it ends: the prompt comes back at
  // the top of an empty screen (after the blank line that parts a
  // command's output from it), not inside the block's old frame.
  ASSERT_NE(block + 1, points.end()) << started.out;
  const std::vector<std::string>& prompt = (block + 1)->lines;
  ASSERT_EQ(prompt.size(), 25u) << started.out;
  for (size_t row = 0; row < prompt.size(); ++row) {
    EXPECT_EQ(prompt[row], row == 1 ? "C:\\>" + std::string(76, ' ') : std::string(80, ' ')) << "row " << row + 1;
  }
}

}  // namespace
}  // namespace korvanta::e2e
