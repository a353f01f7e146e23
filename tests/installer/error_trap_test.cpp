// The error trap: what each error number brings in a copy step and in the
// other steps, in the order the trap tests them, and the bound on silent
// restarts.
#include "installer/error_trap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "console/error.h"
#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
using testing::side_row;
namespace fs = std::filesystem;

const std::string kDiskettePrompt = "Diskette nicht eingelegt !              Zugriff wiederholen [j/n]";
// "... genügend ..."
const std::string kDiskFull = "Festplatte hat nicht gen\x81gend freien Speicherplatz. Programm abgebrochen !";
// "... schreibgeschützt ..."
const std::string kWriteProtected = "Festplatte ist schreibgesch\x81tzt. Programm abgebrochen !";
const std::string kDriveNotFound = "Festplatte nicht gefunden !  [ENTER] = Neustart   [ESC] = Programmabbruch";
const std::string kDrivePrompt = "Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :";
// Verification opens each of the seventeen files once, and ten of them
// once more for their text.
constexpr uint32_t kVerificationOpens = 27;

struct CopyErrorCase {
  uint16_t number;
  std::vector<ScriptedKey> keys;
  std::string message;  // row 22 at the end, from column 3
};

TEST(ErrorTrap, AnErrorInACopyStepBringsTheDiskettePromptUnlessItIsFullProtectedOrNotFound) {
  const CopyErrorCase kCases[] = {
      {error::kDiskFull, {key('x')}, kDiskFull},
      {error::kWriteProtected, {key('x')}, kWriteProtected},
      {error::kDriveNotReady, {key('n'), key('x')}, kDiskettePrompt},
      {error::kFileNotFound, {key('N'), key('x')}, kDiskettePrompt},
      {error::kMediaError, {key('n'), key('x')}, kDiskettePrompt},
      {error::kDamagedFile, {key('n'), key('x')}, kDiskettePrompt},
      {error::kInvalidArgument, {key('n'), key('x')}, kDiskettePrompt},
      {error::kDeviceIo, {key('n'), key('x')}, kDiskettePrompt},
      // ESC in the drive-not-found dialog ends with the dialog standing.
      {error::kPathNotFound, {escape(), key('x')}, kDriveNotFound},
  };
  for (const CopyErrorCase& item : kCases) {
    SCOPED_TRACE(item.number);
    InstallerMachine installer;
    installer.write_source_set();
    installer.on_command = [&](const std::string& line, int index) {
      if (index == 3) raise_error(item.number);
      installer.copy_as_named(line);
    };
    installer.type({key('c'), enter()});
    installer.type(item.keys);
    ASSERT_TRUE(installer.run());
    EXPECT_TRUE(installer.frontend.keys.empty());
    EXPECT_EQ(installer.commands.size(), 3u);
    const Screen& end = installer.end_screen();
    EXPECT_EQ(end.row(22), side_row(item.message, 3));
    // Steps 1 and 2 were reported, step 3 was not.
    EXPECT_EQ(end.row(13).substr(0, 21), "\xBA  Datei KORVANTA.OVL");
    EXPECT_EQ(end.row(14), testing::kSideRow);
    EXPECT_EQ(end.row(24), testing::kPressAnyKeyRow);
    EXPECT_EQ(installer.exit_status, 0);
  }
}

TEST(ErrorTrap, PathNotFoundInACopyStepRestartsFromTheVerificationOnEnter) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.on_command = [&](const std::string& line, int index) {
    if (index == 3) raise_error(error::kPathNotFound);
    installer.copy_as_named(line);
  };
  std::vector<uint32_t> source_opens;
  installer.frontend.on_wait = [&](Machine& machine) {
    source_opens.push_back(machine.state().dos.drives[kDriveA].open_count);
  };
  installer.type({key('c'), enter(), enter(), escape(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_EQ(installer.frontend.waits.size(), 5u);
  EXPECT_EQ(installer.frontend.waits[2].row(22), side_row(kDriveNotFound, 3));
  // The whole screen was drawn anew and every file verified again before
  // the drive prompt came back.
  const Screen& again = installer.frontend.waits[3];
  EXPECT_EQ(again.row(7), side_row(kDrivePrompt, 3));
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(again.row(row), testing::kSideRow) << row;
  ASSERT_EQ(source_opens.size(), 5u);
  EXPECT_EQ(source_opens[0], kVerificationOpens);
  EXPECT_EQ(source_opens[3], 2 * kVerificationOpens + 3);  // and the three presence checks
}

struct VerifyErrorCase {
  const char* what;
  std::function<void(InstallerMachine&)> damage;
  std::string message;
};

TEST(ErrorTrap, AFailureDuringVerificationEndsWithItsMessage) {
  const VerifyErrorCase kCases[] = {
      {"DEMO-2.KOR and the batch file missing",
       [](InstallerMachine& m) {
         fs::remove(m.source() / "DEMO-2.KOR");
         fs::remove(m.source() / "KORVANTA.BAT");
       },
       "Datei DEMO-2.KOR nicht gefunden !"},
      {"KORVANTA.TXT of the wrong size",
       [](InstallerMachine& m) { write_host_file(m.source() / "KORVANTA.TXT", "short"); },
       "Datei KORVANTA.TXT ist besch\x84"
       "digt !"},
      {"the diskette not ready at the first open",
       [](InstallerMachine& m) {
         m.machine->state().dos.drives[kDriveA].fault = {FaultKind::not_ready, true, 1, 1};
       },
       "Laufwerk ist nicht bereit !"},
      {"an unreadable sector in DEMO.EXE",
       [](InstallerMachine& m) {
         m.machine->state().dos.drives[kDriveA].fault = {FaultKind::media_error, true, 4, 4};
       },
       "Diskette ist besch\x84"
       "digt !"},
  };
  for (const VerifyErrorCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerMachine installer;
    installer.write_source_set();
    item.damage(installer);
    installer.type({key('x')});
    ASSERT_TRUE(installer.run());
    // Nothing was asked before the end screen.
    EXPECT_EQ(installer.frontend.waits.size(), 1u);
    const Screen& end = installer.end_screen();
    EXPECT_EQ(end.row(22), side_row(item.message, 3));
    EXPECT_EQ(end.colours(22, 3, static_cast<int>(item.message.size())), std::string(item.message.size(), '\x1E'));
    EXPECT_EQ(end.row(7), testing::kSideRow);
    EXPECT_TRUE(fs::is_empty(installer.target()));
    EXPECT_EQ(installer.speaker.tones, testing::signal_tunes(1));
  }
}

TEST(ErrorTrap, AnUnnamedErrorThatComesBackRestartsThreeTimesThenStops) {
  InstallerMachine installer;
  installer.write_source_set();
  // Its text check opens it for reading and writing, which DOS refuses.
  chmod((installer.source() / "KORVANTA.DAT").c_str(), 0444);
  installer.type({key('x')});
  ASSERT_TRUE(installer.run());
  EXPECT_EQ(installer.frontend.waits.size(), 1u);
  const Screen& end = installer.end_screen();
  EXPECT_EQ(end.row(22), side_row("Programm abgebrochen !", 3));
  EXPECT_EQ(end.row(1), testing::kTopRow);
  // The first entry and three restarts: four entries, four tunes; four
  // verifications up to KORVANTA.DAT (eight files, five text checks).
  EXPECT_EQ(installer.speaker.tones, testing::signal_tunes(1 + kMostRestartsWithoutKeyWait));
  EXPECT_EQ(installer.machine->state().dos.drives[kDriveA].open_count, 4u * 12);
}

// Not the trap's: the drive choice's own dialog for a drive DOS does not
// know. Each ENTER verifies all seventeen files again; restarts the user
// asked for are never bounded.
TEST(ErrorTrap, EveryRestartOfTheDriveChoiceVerifiesTheWholeSetAgain) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.type(
      {key('d'), enter(), key('d'), enter(), key('d'), enter(), key('d'), enter(), key('d'), escape(), key('x')});
  ASSERT_TRUE(installer.run());
  EXPECT_TRUE(installer.frontend.keys.empty());
  EXPECT_EQ(installer.end_screen().row(22), side_row(kDriveNotFound, 3));
  EXPECT_EQ(installer.machine->state().dos.drives[kDriveA].open_count, 5 * kVerificationOpens);
}

}  // namespace
}  // namespace korvanta
