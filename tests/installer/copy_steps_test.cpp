// The seventeen copy steps: their command lines, where the cursor stands
// when the interpreter starts, the progress lines, the clear at step 10,
// the success screen; and copies that COPY itself failed.
#include "installer/copy_steps.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "console/error.h"
#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
using testing::kDriveD;
using testing::side_row;
namespace fs = std::filesystem;

// The name is padded with blanks to 12 characters and `into` is 18 long for root and folder alike,
// which keeps the progress lines equally wide.
struct StepCase {
  const char* name;
  int row;
  const char* into;  // what follows the letter in the progress line
};

// The copy order, with each step's row.
constexpr StepCase kSteps[17] = {
    {"KORVANTA.EXE", 12, ":\\KORVANTA kopiert"}, {"KORVANTA.OVL", 13, ":\\KORVANTA kopiert"},
    {"KORVANTE.OVL", 14, ":\\KORVANTA kopiert"}, {"DEMO.EXE    ", 15, ":\\KORVANTA kopiert"},
    {"DEMO-1.KOR  ", 16, ":\\KORVANTA kopiert"}, {"DEMO-2.KOR  ", 17, ":\\KORVANTA kopiert"},
    {"DEMO-3.KOR  ", 18, ":\\KORVANTA kopiert"}, {"KORVANTA.DAT", 19, ":\\KORVANTA kopiert"},
    {"KORVANTA.BAT", 20, ":\\         kopiert"}, {"KORV_001.DAT", 13, ":\\KORVANTA kopiert"},
    {"KORV_002.DAT", 14, ":\\KORVANTA kopiert"}, {"KORV_003.DAT", 15, ":\\KORVANTA kopiert"},
    {"KORV_004.DAT", 16, ":\\KORVANTA kopiert"}, {"KORV_005.DAT", 17, ":\\KORVANTA kopiert"},
    {"KORV_006.DAT", 18, ":\\KORVANTA kopiert"}, {"KORVANTA.TXT", 19, ":\\KORVANTA kopiert"},
    {"BESTELL.TXT ", 20, ":\\KORVANTA kopiert"},
};

// Cuts the padding off for command lines, so "DEMO.EXE    " becomes "DEMO.EXE". A name that fills
// all 12 characters has no blank; find() then returns npos and substr() keeps the whole name.
std::string trimmed(std::string name) { return name.substr(0, name.find(' ')); }

// "║  Datei NAME         in Verzeichnis D:\KORVANTA kopiert" (56).
std::string progress(const StepCase& step, char letter) {
  // The parts add up to 9 + 12 + 16 + 1 + 18 = 56 characters. \xBA is the double vertical frame
  // line in the DOS code page, so the text includes the left border.
  return "\xBA  Datei " + std::string(step.name) + " in Verzeichnis " + letter + step.into;
}

TEST(CopySteps, OnDriveDEachStepRunsItsLineAtItsRowAndReportsIt) {
  InstallerMachine installer;
  installer.write_source_set();
  fs::create_directories(installer.base / "d");
  // Drive D has to be mapped to an existing host folder before the run, as the installer is told
  // to copy there.
  map_drive_folder(installer.machine->state().dos, kDriveD, (installer.base / "d").string());
  // The first two keys choose the drive, and the last one answers the wait at the end screen.
  installer.type({key('d'), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_EQ(installer.commands.size(), 17u);

  for (size_t index = 0; index < 17; ++index) {
    const StepCase& step = kSteps[index];
    SCOPED_TRACE(step.name);
    const testing::CommandSeen& seen = installer.commands[index];
    const std::string name = trimmed(step.name);
    // The batch file goes to the root with a blank before the redirection, while the others go to
    // the folder without one. The lines are compared exactly, blanks included.
    const std::string expected_line =
        name == "KORVANTA.BAT" ? "COPY KORVANTA.BAT D:\\ > NUL" : "COPY " + name + " D:\\KORVANTA> NUL";
    EXPECT_EQ(seen.line, expected_line);
    EXPECT_EQ(seen.cursor_row, step.row);
    EXPECT_EQ(seen.cursor_column, 2);
    EXPECT_EQ(progress(step, 'D').size(), 56u);
    // The step before this one has reported on its row.
    if (index > 0 && index != 9) {
      const StepCase& before = kSteps[index - 1];
      EXPECT_EQ(seen.screen.row(before.row), side_row(progress(before, 'D'), 1));
    }
  }
  // When step 11 runs, rows 9 to 12 are blank and only KORV_001.DAT shows.
  const Screen& eleventh = installer.commands[10].screen;
  // Row 12 is the telling one: the second group of steps begins at row 13 and never writes there,
  // so only the clear can have removed the line of KORVANTA.EXE.
  for (int row = 9; row <= 12; ++row) EXPECT_EQ(eleventh.row(row), testing::kSideRow) << row;
  EXPECT_EQ(eleventh.row(13), side_row(progress(kSteps[9], 'D'), 1));
  for (int row = 14; row <= 20; ++row) EXPECT_EQ(eleventh.row(row), testing::kSideRow) << row;

  const Screen& end = installer.end_screen();
  // The eight lines written after the clear still stand beside the success screen, which leaves
  // rows 13 to 20 alone.
  for (size_t index = 9; index < 17; ++index) {
    EXPECT_EQ(end.row(kSteps[index].row), side_row(progress(kSteps[index], 'D'), 1)) << kSteps[index].name;
  }
  EXPECT_EQ(end.row(12), testing::kSideRow);
  // The batch file went into the root, the others into the folder.
  EXPECT_TRUE(fs::exists(installer.base / "d/KORVANTA.BAT"));
  EXPECT_TRUE(fs::exists(installer.base / "d/KORVANTA/KORV_006.DAT"));
}

TEST(CopySteps, TheSuccessScreenLeavesTheTargetsRootCurrent) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.type({key('c'), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  EXPECT_EQ(installer.exit_status, 0);
  const Screen& end = installer.end_screen();
  // The text starts at column 2 and is 78 wide, so it fills the row between the frame's borders in
  // columns 1 and 80.
  EXPECT_EQ(end.row(9), side_row(std::string(78, ' '), 2));
  // "... D U R C H G E F Ü H R T"
  EXPECT_EQ(end.row(10),
            side_row("  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F \x9A H R T   ", 2));
  EXPECT_EQ(end.row(22),
            side_row("  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA            ", 2));
  // The success colour covers columns 2 to 79 only; the check after this loop shows that the
  // border keeps its own 0x1E.
  for (int row : {9, 10, 11, 22}) EXPECT_EQ(end.colours(row, 2, 78), std::string(78, '\x5E')) << row;
  EXPECT_EQ(end.colours(10, 1, 1), "\x1E");
  EXPECT_EQ(end.row(23), testing::kJunctionRow);
  EXPECT_EQ(end.row(24), testing::kPressAnyKeyRow);

  const DosState& dos = installer.machine->state().dos;
  EXPECT_EQ(dos.current_drive, kDriveC);
  // An empty current folder means the root, so the command shown on row 22 finds the batch file
  // that was copied there.
  EXPECT_STREQ(dos.drives[kDriveC].current_folder, "");
  for (const auto& entry : installer.manifest()) {
    // The manifest decides between root and folder, so the comparison follows each file to its own
    // place and checks its bytes against the source.
    const fs::path copy = entry.destination == Destination::root_directory
                              ? installer.target() / std::string(entry.name)
                              : installer.target() / "KORVANTA" / std::string(entry.name);
    EXPECT_EQ(read_host_file(copy), read_host_file(installer.source() / std::string(entry.name))) << entry.name;
  }
}

TEST(CopySteps, ACopyThatDidNotFitEndsWithTheDiskFullMessage) {
  InstallerMachine installer;
  installer.write_source_set();
  DriveEntry& target = installer.machine->state().dos.drives[kDriveC];
  target.free_bytes_set = true;
  target.free_bytes = 900000;
  // COPY of KORVANTA.OVL fills the disk, leaves nothing and says so itself.
  installer.on_command = [&](const std::string& line, int index) {
    // Commands are counted from 1 here, while kSteps and `commands` count from 0: index 2 is
    // kSteps[1], KORVANTA.OVL. Using 899000 of the 900000 bytes leaves 1000, and returning early
    // leaves no copy behind.
    if (index == 2) {
      target.used_bytes = target.free_bytes - 1000;
      return;
    }
    installer.copy_as_named(line);
  };
  installer.type({key('c'), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  // A full disk ends the run at once: no repeat of the second command and no third one.
  EXPECT_EQ(installer.commands.size(), 2u);
  const Screen& end = installer.end_screen();
  // "... genügend ..."
  EXPECT_EQ(end.row(22), side_row("Festplatte hat nicht gen\x81gend freien Speicherplatz. Programm abgebrochen !", 3));
  // The step was not reported as copied.
  EXPECT_EQ(end.row(13), testing::kSideRow);
  EXPECT_EQ(end.row(12), side_row(progress(kSteps[0], 'C'), 1));
}

TEST(CopySteps, ACopyRefusedWithRoomLeftAsksToRepeatTheStep) {
  InstallerMachine installer;
  installer.write_source_set();
  // The first COPY of DEMO.EXE writes nothing; the repeated one works.
  installer.on_command = [&](const std::string& line, int index) {
    // Only the fourth command is dropped. The repeat of the same step counts as the fifth, so it
    // goes through and the run can finish.
    if (index == 4) return;
    installer.copy_as_named(line);
  };
  installer.type({key('c'), enter(), key('j'), key('x')});
  ASSERT_TRUE(installer.run());
  // One wait for each of the four keys: drive letter, ENTER, the prompt, the end screen. The
  // prompt is therefore waits[2].
  ASSERT_EQ(installer.frontend.waits.size(), 4u);
  const Screen& prompt = installer.frontend.waits[2];
  EXPECT_EQ(prompt.row(22), side_row("Diskette nicht eingelegt !              Zugriff wiederholen [j/n]", 3));
  EXPECT_EQ(prompt.row(15), testing::kSideRow);  // DEMO.EXE not reported
  // Seventeen steps and one repeat. The failed attempt is commands[3] and its repeat commands[4],
  // with the cursor back on row 15.
  ASSERT_EQ(installer.commands.size(), 18u);
  EXPECT_EQ(installer.commands[4].line, "COPY DEMO.EXE C:\\KORVANTA> NUL");
  EXPECT_EQ(installer.commands[4].cursor_row, 15);
  EXPECT_EQ(read_host_file(installer.target() / "KORVANTA/DEMO.EXE"), read_host_file(installer.source() / "DEMO.EXE"));
}

struct CommandEndCase {
  const char* what;
  CommandEnd end;  // how the first COPY of KORVANTA.OVL ends; its copy is whole all the same
  bool asks;       // the diskette prompt, and J repeats the step; else the disk-full message ends
};

TEST(CopySteps, ACopyThatFailedOrWasStoppedFailsItsStepWhateverTheTargetHolds) {
  // The first number is the command's exit status and the second the signal that ended it, 0 when
  // none did. Only status 39 leads to the disk-full message; the rest lead to the prompt, even
  // with no signal recorded.
  const CommandEndCase kCases[] = {
      {"killed", {128 + SIGKILL, SIGKILL}, true},
      {"stopped by a signal whose handler let it end", {128 + SIGXFSZ, 0}, true},
      {"failed without a DOS error", {1, 0}, true},
      {"a write fault", {29, 0}, true},
      {"a full disk", {39, 0}, false},
  };
  const std::string kStartLine = "  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA            ";
  for (const CommandEndCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerMachine installer;
    installer.write_source_set();
    // Only the second command gets the bad end. Its repeat is the third command and ends normally,
    // so the step passes the second time.
    installer.command_end = [&](int index) { return index == 2 ? item.end : CommandEnd{}; };
    installer.type({key('c'), enter()});
    // The J is typed only where a prompt is expected. In the disk-full case it would be taken by
    // the end screen and leave the X unused.
    if (item.asks) installer.type({key('j')});
    installer.type({key('x')});
    ASSERT_TRUE(installer.run());
    // No key may be left over, which shows that the installer waited at least as often as the case
    // expects.
    EXPECT_TRUE(installer.frontend.keys.empty());
    const Screen& end = installer.end_screen();
    if (item.asks) {
      ASSERT_EQ(installer.frontend.waits.size(), 4u);
      const Screen& prompt = installer.frontend.waits[2];
      EXPECT_EQ(prompt.row(22), side_row("Diskette nicht eingelegt !              Zugriff wiederholen [j/n]", 3));
      EXPECT_EQ(prompt.row(13), testing::kSideRow);  // KORVANTA.OVL not reported
      ASSERT_EQ(installer.commands.size(), 18u);
      // The line at index 2 is KORVANTA.OVL again and not KORVANTE.OVL, so the failed step was
      // repeated before going on.
      EXPECT_EQ(installer.commands[2].line, "COPY KORVANTA.OVL C:\\KORVANTA> NUL");
      EXPECT_EQ(end.row(22), side_row(kStartLine, 2));
    } else {
      EXPECT_EQ(installer.commands.size(), 2u);
      // "... genügend ..."
      EXPECT_EQ(end.row(22),
                side_row("Festplatte hat nicht gen\x81gend freien Speicherplatz. Programm abgebrochen !", 3));
      EXPECT_EQ(end.row(13), testing::kSideRow);
    }
  }
}

TEST(CopySteps, AFileWhereTheFolderShouldBeIsLeftAlone) {
  InstallerMachine installer;
  installer.write_source_set();
  write_host_file(installer.target() / "KORVANTA", "a file of the user's");
  // The second ENTER agrees to go on in the dialog about the existing name. The run still stops,
  // because a plain file of that name cannot take the copies.
  installer.type({key('c'), enter(), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_EQ(installer.frontend.waits.size(), 4u);
  EXPECT_EQ(installer.frontend.waits[2].row(22),
            side_row("Verzeichnis besteht bereits! [ENTER] = Weiter     [ESC] = Programmabbruch", 3));
  // Stopping before the first COPY matters: with a file of that name in place, the command's
  // target would be the user's file itself.
  EXPECT_TRUE(installer.commands.empty());
  EXPECT_EQ(installer.end_screen().row(22), side_row("Programm abgebrochen !", 3));
  EXPECT_EQ(read_host_file(installer.target() / "KORVANTA"), "a file of the user's");
}

TEST(CopySteps, AnExistingFolderIsCopiedIntoWithoutTheFolderLine) {
  InstallerMachine installer;
  installer.write_source_set();
  fs::create_directories(installer.target() / "KORVANTA");
  // The second ENTER answers the dialog about the existing folder; the same answer that ends in an
  // abort for a plain file leads on to the copies here.
  installer.type({key('c'), enter(), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_EQ(installer.commands.size(), 17u);
  // The dialog's row is cleared again before the copies; no folder line.
  EXPECT_EQ(installer.commands[0].screen.row(22), testing::kSideRow);
  EXPECT_EQ(installer.commands[0].screen.row(10), testing::kSideRow);
  // The ninth command is the last before the clear at step 10, so a folder line written at any
  // time during the first group would still stand here.
  EXPECT_EQ(installer.commands[8].screen.row(10), testing::kSideRow);
  // Row 10 is used again by the success heading. substr(1, 12) skips the border and takes enough
  // of the heading to recognise it.
  EXPECT_EQ(installer.end_screen().row(10).substr(1, 12), "  I N S T A ");
}

}  // namespace
}  // namespace korvanta
