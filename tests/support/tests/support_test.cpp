// The shared test helpers must themselves catch faults: a check that cannot
// fail, or a folder that outlives its test, would hide real ones.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/clock.h"
#include "platform/pc_constants.h"
#include "tests/support/expect_error.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/screen_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

TEST(ExpectError, PassesOnlyForTheNamedNumber) {
  expect_error(53, [] { raise_error(53); });
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] {}), "none was raised");
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] { raise_error(5); }), "Which is: 5");
  EXPECT_NONFATAL_FAILURE(expect_error(53, [] { throw std::runtime_error("host"); }), "got an exception: host");
  EXPECT_EQ(raised_error([] { raise_error(61); }), 61);
  EXPECT_EQ(raised_error([] {}), 0);
}

TEST(TempFolder, GoesWithEverythingInItEvenReadOnlyFolders) {
  std::filesystem::path kept;
  {
    const TempFolder folder("korvanta-support");
    kept = folder.path();
    folder.write("sub/deeper/file.txt", "bytes");
    EXPECT_EQ(folder.read("sub/deeper/file.txt"), "bytes");
    ASSERT_EQ(chmod((folder / "sub").c_str(), 0555), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TestMachine, RunsOnTheVirtualClockWithDrivesInItsOwnFolder) {
  std::filesystem::path drive;
  {
    TestMachine machine;
    EXPECT_TRUE(Clock(*machine).is_virtual());
    drive = machine.map_current_drive(kDriveC, "c");
    EXPECT_EQ(machine.dos().current_drive, kDriveC);
    EXPECT_EQ(machine.dos().drives[kDriveC].host_folder, drive.string());
    EXPECT_TRUE(std::filesystem::is_directory(drive));
    ScriptedFrontend frontend;
    machine->set_frontend(&frontend);
  }
  EXPECT_FALSE(std::filesystem::exists(drive));
  EXPECT_FALSE(Clock(*make_test_machine({}, ClockMode::real)).is_virtual());
}

TEST(ScreenReader, RowsAndColumnsCountFromOneInTheColourTextMemory) {
  auto machine = make_test_machine();
  put_screen_text(*machine, 2, 79, "ab", 0x1E);
  // Row 2, column 79 is cell 80 + 78 of B800h.
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 2 * 158)), 'a');
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 2 * 159 + 1)), 0x1E);
  EXPECT_EQ(screen_text(*machine, 2, 78), " ab");
  EXPECT_EQ(screen_attribute(*machine, 2, 80), 0x1E);
  const Screen screen = read_screen(*machine);
  EXPECT_EQ(screen.row(2).substr(78), "ab");
  EXPECT_EQ(screen.colours(2, 79, 2), "\x1E\x1E");
}

TEST(ScriptedFrontend, HandsOverEachKeyThenSaysNoneCanCome) {
  auto machine = make_test_machine();
  ScriptedFrontend frontend;
  frontend.keys = {ctrl_c(), key('x')};
  ASSERT_TRUE(frontend.on_empty_poll(*machine));
  Keyboard keyboard(*machine);
  EXPECT_EQ(keyboard.pop()->character, 0x03);
  EXPECT_EQ(machine->bda8(kBdaShiftFlags), kShiftCtrl);
  ASSERT_TRUE(frontend.on_empty_poll(*machine));
  EXPECT_EQ(keyboard.pop()->character, 'x');
  EXPECT_EQ(machine->bda8(kBdaShiftFlags), 0);
  EXPECT_FALSE(frontend.on_empty_poll(*machine));
  EXPECT_EQ(frontend.waits.size(), 2u);
  frontend.endless = true;
  EXPECT_TRUE(frontend.on_empty_poll(*machine));
}

}  // namespace
}  // namespace korvanta
