// The installer's interrupt-call routines: the source drive's allocation
// query, the free-space query, the equipment list; and the signal tune at
// its points.
#include "installer/machine_routines.h"

#include <gtest/gtest.h>

#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
namespace fs = std::filesystem;

constexpr uint8_t kDriveB = 1;
using testing::kDriveD;

TEST(MachineRoutines, TheSourceDriveQueryMarksADriveDosDoesNotKnow) {
  InstallerMachine installer;
  InstallerState state;
  query_source_drive(*installer.console, state);
  EXPECT_FALSE(state.invalid_source_drive);                // A:, the diskette
  installer.machine->state().dos.current_drive = kDriveB;  // unmapped
  query_source_drive(*installer.console, state);
  EXPECT_TRUE(state.invalid_source_drive);
  installer.machine->state().dos.current_drive = kDriveA;
  query_source_drive(*installer.console, state);
  EXPECT_FALSE(state.invalid_source_drive);
}

TEST(MachineRoutines, TheFreeSpaceQueryMultipliesTheReplyExactly) {
  InstallerMachine installer;
  fs::create_directories(installer.base / "d");
  DosState& dos = installer.machine->state().dos;
  map_drive_folder(dos, kDriveD, (installer.base / "d").string());
  // 65535 clusters of 64 sectors of 512 bytes.
  dos.drives[kDriveD].free_bytes_set = true;
  dos.drives[kDriveD].free_bytes = 65535ull * 64 * 512;
  const FreeSpace space = query_free_space(*installer.console, 4);
  EXPECT_EQ(space.sectors_per_cluster, 64u);
  EXPECT_EQ(space.free_bytes, 65535.0 * 64 * 512);

  const FreeSpace absent = query_free_space(*installer.console, 5);  // E:, not mapped
  EXPECT_EQ(absent.sectors_per_cluster, 65535u);
}

TEST(MachineRoutines, NoDisketteDriveEndsBeforeAnythingElseIsShown) {
  MachineSettings settings;
  settings.floppy_drives = 0;
  InstallerMachine installer(settings);
  installer.write_source_set();
  installer.type({key('x')});
  ASSERT_TRUE(installer.run());
  const Screen& end = installer.end_screen();
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(end.row(row), std::string(80, ' ')) << row;
  // Light grey on black: the screen had just been cleared.
  EXPECT_EQ(end.row(22), "  Kein Diskettenlaufwerk gefunden !" + std::string(45, ' '));
  EXPECT_EQ(end.colours(22, 3, 33), std::string(33, '\x07'));
  EXPECT_EQ(end.row(23), testing::kJunctionRow);
  EXPECT_EQ(end.row(24), testing::kPressAnyKeyRow);
  EXPECT_EQ(end.row(25), testing::kBottomRow);
  EXPECT_EQ(end.colours(24, 2, 78), std::string(78, '\x4E'));  // yellow on red
  EXPECT_EQ(installer.speaker.tones, testing::signal_tunes(1));
  EXPECT_EQ(installer.exit_status, 0);
}

struct TuneCase {
  const char* what;
  std::function<void(InstallerMachine&)> setup;
  std::vector<ScriptedKey> keys;
  int tunes;
};

// The signal tune plays at each entry of the trap, for the drive-not-found
// dialog, the not-enough-space screen and the success screen, and nowhere
// else (ESC, the introduction page, the end screen).
TEST(MachineRoutines, TheSignalTunePlaysAtItsPointsOnly) {
  const TuneCase kCases[] = {
      {"ESC at the drive prompt", [](InstallerMachine&) {}, {escape(), key('x')}, 0},
      {"ESC after the introduction page", [](InstallerMachine&) {}, {key('c'), escape(), key('x')}, 0},
      {"an unknown drive, ENTER, then ESC", [](InstallerMachine&) {}, {key('d'), enter(), escape(), key('x')}, 1},
      {"too little room",
       [](InstallerMachine& m) {
         m.machine->state().dos.drives[kDriveC].free_bytes_set = true;
         m.machine->state().dos.drives[kDriveC].free_bytes = 849984;
       },
       {key('c'), key('x')},
       1},
      {"a missing file", [](InstallerMachine& m) { fs::remove(m.source() / "DEMO.EXE"); }, {key('x')}, 1},
      {"success", [](InstallerMachine&) {}, {key('c'), enter(), key('x')}, 1},
      {"the folder exists, ENTER: the trap and the success screen",
       [](InstallerMachine& m) { fs::create_directories(m.target() / "KORVANTA"); },
       {key('c'), enter(), enter(), key('x')},
       2},
  };
  for (const TuneCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerMachine installer;
    installer.write_source_set();
    item.setup(installer);
    installer.type(item.keys);
    ASSERT_TRUE(installer.run());
    EXPECT_EQ(installer.speaker.tones, testing::signal_tunes(item.tunes));
  }
}

}  // namespace
}  // namespace korvanta
