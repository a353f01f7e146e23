// The installer's main sequence from start to end: every way it ends goes
// through the end screen, puts the break vectors back and returns 0.
#include "installer/installer_sequence.h"

#include <gtest/gtest.h>

#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
using testing::side_row;
using testing::text_at;
namespace fs = std::filesystem;

// Has to run before run(), because the installer asks for the free space inside it. Only C:
// changes; the flag and the figure are set together so that the query reports exactly this number.
void set_free_bytes(InstallerMachine& installer, uint64_t bytes) {
  DriveEntry& drive = installer.machine->state().dos.drives[kDriveC];
  drive.free_bytes_set = true;
  drive.free_bytes = bytes;
}

// One scripted run and what it must leave behind. The keys have to fit exactly: with too few,
// run() returns false, and with too many, the check for an empty key queue fails.
struct EndCase {
  const char* what;
  // Called on a machine whose source set is already written, so a case can delete one of its
  // files, fill C: or replace the copy.
  std::function<void(InstallerMachine&)> setup;
  std::vector<ScriptedKey> keys;
  std::string message;  // row 22 from column 3 at the end, blanks at its end dropped
  // True when C:'s folder holds any entry at the end, even an empty directory. Refusing the retry
  // at the first copy therefore still counts, since KORVANTA has been created by then.
  bool target_touched;
};

TEST(InstallerSequence, EveryEndPassesTheEndScreenAndRestoresTheBreakVectors) {
  const std::string kHint = "G\x81ltige Festplatten sind C:, D:, E: und F:";  // Gültige
  // The hint has 42 characters, so with 8 blanks after it and a start at column 3, the ESC text
  // begins at column 53.
  const std::string kWithEsc = kHint + std::string(8, ' ') + "[ESC] = Programmabbruch";
  // The last key of each case answers the end screen. The success message keeps its leading blank
  // because text_at drops blanks only at the end.
  const EndCase kCases[] = {
      {"ESC at the drive prompt", [](InstallerMachine&) {}, {escape(), key('x')}, kWithEsc, false},
      {"an unknown drive, then ESC",
       [](InstallerMachine&) {},
       {key('f'), escape(), key('x')},
       "Festplatte nicht gefunden !  [ENTER] = Neustart   [ESC] = Programmabbruch",
       false},
      {"ESC after the introduction page",
       [](InstallerMachine&) {},
       {key('c'), escape(), key('x')},
       "[ENTER] = Start des Installationsprogramms        [ESC] = Programmabbruch",
       false},
      {"one cluster short of 850000 free bytes",
       [](InstallerMachine& m) { set_free_bytes(m, 849984); },
       {key('c'), key('x')},
       "Programm abgebrochen !",
       false},
      {"a missing file",
       [](InstallerMachine& m) { fs::remove(m.source() / "KORVANTA.EXE"); },
       {key('x')},
       "Datei KORVANTA.EXE nicht gefunden !",
       false},
      {"N at the diskette prompt",
       [](InstallerMachine& m) { m.on_command = [](const std::string&, int) { raise_error(error::kDriveNotReady); }; },
       {key('c'), enter(), key('n'), key('x')},
       "Diskette nicht eingelegt !              Zugriff wiederholen [j/n]",
       true},
      {"ESC in the folder-exists dialog",
       [](InstallerMachine& m) { fs::create_directories(m.target() / "KORVANTA"); },
       {key('c'), enter(), escape(), key('x')},
       "Verzeichnis besteht bereits! [ENTER] = Weiter     [ESC] = Programmabbruch",
       true},
      {"success",
       [](InstallerMachine&) {},
       {key('c'), enter(), key('x')},
       " Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA",
       true},
  };
  for (const EndCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerMachine installer;
    installer.write_source_set();
    item.setup(installer);
    installer.type(item.keys);
    // Must hold before end_screen() is used, which dereferences the stored end screen. A failure
    // here leaves the whole test, so the remaining cases do not run.
    ASSERT_TRUE(installer.run());
    EXPECT_TRUE(installer.frontend.keys.empty());
    // exit_status starts at -1, so 0 shows that run_installer returned.
    EXPECT_EQ(installer.exit_status, 0);
    const Screen& end = installer.end_screen();
    EXPECT_EQ(testing::text_at(end, 22, 3), item.message);
    EXPECT_EQ(end.row(23), testing::kJunctionRow);
    EXPECT_EQ(end.row(24), testing::kPressAnyKeyRow);
    EXPECT_EQ(end.row(25), testing::kBottomRow);
    EXPECT_EQ(end.colours(25, 1, 80), std::string(80, '\x1E'));
    // After the key: cursor on row 23, column 1, light grey on black.
    EXPECT_EQ(end.cursor_row, 23);
    EXPECT_EQ(end.cursor_column, 1);
    EXPECT_FALSE(installer.console->files.is_open(1));
    // Checked both ways: a case that stops early must leave C: empty, and the others must not.
    EXPECT_EQ(!fs::is_empty(installer.target()), item.target_touched);
    // Compared with the vectors saved when the InstallerMachine was built, before the installer
    // put its own handler there.
    const Machine::FarPointer ctrl_c = installer.machine->vector(kVectorCtrlC);
    const Machine::FarPointer ctrl_break = installer.machine->vector(kVectorCtrlBreak);
    EXPECT_EQ(ctrl_c.segment, installer.start_ctrl_c.segment);
    EXPECT_EQ(ctrl_c.offset, installer.start_ctrl_c.offset);
    EXPECT_EQ(ctrl_break.segment, installer.start_ctrl_break.segment);
    EXPECT_EQ(ctrl_break.offset, installer.start_ctrl_break.offset);
  }
}

TEST(InstallerSequence, TooLittleRoomShowsTheNotEnoughSpaceScreen) {
  InstallerMachine installer;
  installer.write_source_set();
  set_free_bytes(installer, 849984);  // 53124 clusters of 16 bytes
  installer.type({key('c'), key('x')});
  ASSERT_TRUE(installer.run());
  const Screen& end = installer.end_screen();
  EXPECT_EQ(end.row(9), side_row(std::string(78, ' '), 2));
  // "Nicht genügend ..."
  EXPECT_EQ(end.row(10),
            side_row("           Nicht gen\x81gend freier Speicherplatz auf Festplatte C:              ", 2));
  EXPECT_EQ(end.row(11), side_row(std::string(78, ' '), 2));
  // The band covers columns 2 to 79 only, without the frame. Rows 9 and 11 are blank, so only
  // their colour shows that they belong to it.
  for (int row = 9; row <= 11; ++row) EXPECT_EQ(end.colours(row, 2, 78), std::string(78, '\x4E')) << row;
  // "Für die ...", "... benötigt ...": the count with a blank on each side.
  EXPECT_EQ(end.row(13),
            side_row("F\x81r die  komplette Festplatten-Installation  wird ein  freier Speicherplatz ", 3));
  EXPECT_EQ(end.row(14), side_row("von  850000 Bytes ben\x94tigt. Es wurden jedoch nur 849984 freie Bytes auf der", 3));
  EXPECT_EQ(end.row(15), side_row("angegebenen Festplatte C: gefunden.", 3));
  EXPECT_EQ(end.colours(14, 3, 75), std::string(75, '\x1F'));
  EXPECT_EQ(end.row(22), side_row("Programm abgebrochen !", 3));
  // The drive prompt still stands on the status row.
  EXPECT_EQ(text_at(end, 7, 3), "Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :");
}

// Together with the case of 849984 bytes, one cluster of 16 bytes less, this pins the limit:
// 850000 itself passes.
TEST(InstallerSequence, ExactlyEnoughRoomIsAccepted) {
  InstallerMachine installer;
  installer.write_source_set();
  set_free_bytes(installer, 850000);
  installer.type({key('c'), escape(), key('x')});
  ASSERT_TRUE(installer.run());
  // Drive prompt, introduction page, end screen. A refusal for lack of room would skip the page
  // and give only two waits.
  ASSERT_EQ(installer.frontend.waits.size(), 3u);
  const Screen& page = installer.frontend.waits[1];
  std::string status = side_row("Installation f\x81r C:\\KORVANTA", 3);
  // Index 34 is column 35; the 36 characters fill columns 35 to 70 and leave the right edge of the
  // frame in place.
  status.replace(34, 36, " 850000 Bytes frei auf Festplatte C:");
  EXPECT_EQ(page.row(7), status);
}

}  // namespace
}  // namespace korvanta
