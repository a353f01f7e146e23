// The main screen, the introduction page and the clear operations, as the
// installer shows them at its key waits.
#include "installer/installer_screens.h"

#include <gtest/gtest.h>

#include "tests/installer/installer_test_machine.h"

namespace korvanta {
namespace {

using testing::InstallerMachine;
using testing::kDriveD;
using testing::side_row;
namespace fs = std::filesystem;

constexpr char kYellowOnBlue = 0x1E;
constexpr char kWhiteOnBlue = 0x1F;
constexpr char kGreyOnBlack = 0x07;

// The main screen with nothing in the work box, as the tests read it.
std::vector<std::string> empty_main_screen() {
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = testing::kTopRow;
  rows[1] = side_row("K O R V A N T A" + std::string(24, ' ') + "(c) 1994", 31);
  rows[2] = side_row("Festplatten - Installation", 26);
  rows[3] = side_row("Korvanta Software, Postfach 1994, 10115 Berlin", 16);
  rows[4] = testing::kBottomRow;
  rows[5] = testing::kTopRow;
  rows[6] = testing::kSideRow;
  rows[7] = testing::kSeparatorRow;
  for (int row = 9; row <= 20; ++row) rows[static_cast<size_t>(row - 1)] = testing::kSideRow;
  rows[20] = testing::kSeparatorRow;
  rows[21] = testing::kSideRow;
  rows[22] = testing::kBottomRow;
  return rows;
}

void expect_rows(const Screen& screen, const std::vector<std::string>& expected) {
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.row(row), expected[static_cast<size_t>(row - 1)]) << "row " << row;
}

TEST(InstallerScreens, TheDrivePromptStandsOnTheMainScreen) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.type({escape(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_GE(installer.frontend.waits.size(), 1u);
  const Screen& prompt = installer.frontend.waits[0];

  auto expected = empty_main_screen();
  expected[6] = side_row("Auf welcher Festplatte wollen Sie das KORVANTA Programm installieren :", 3);
  // "Gültige Festplatten sind C:, D:, E: und F:"
  expected[21] = side_row("G\x81ltige Festplatten sind C:, D:, E: und F:", 3);
  expected[21].replace(52, 23, "[ESC] = Programmabbruch");
  expect_rows(prompt, expected);

  // Yellow on blue down to row 23, light grey on black below.
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(prompt.colours(row, 1, 80), std::string(80, kYellowOnBlue)) << row;
  for (int row = 24; row <= 25; ++row) EXPECT_EQ(prompt.colours(row, 1, 80), std::string(80, kGreyOnBlack)) << row;
}

TEST(InstallerScreens, TheIntroductionPageHoldsTheDriveLetterAtItsPlaces) {
  InstallerMachine installer;
  installer.write_source_set();
  fs::create_directories(installer.base / "d");
  map_drive_folder(installer.machine->state().dos, kDriveD, (installer.base / "d").string());
  installer.type({key('d'), escape(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_GE(installer.frontend.waits.size(), 2u);
  const Screen& page = installer.frontend.waits[1];

  const char* kPage[12] = {
      " Dieses Installationsprogramm  kopiert das KORVANTA Programm  auf Ihre Fest- ",
      " platte. Da Sie bereits die  Festplatte ausgew\x84hlt  haben, geschieht die In- ",
      " stallation jetzt automatisch, d. h.  es werden keine  weiteren Eingaben von ",
      " Ihnen ben\x94tigt. Sollte w\x84hrend  des Kopierens  der KORVANTA Programmdateien ",
      // One literal in two pieces, so that the escape \x81 (ü) ends before "ber".
      (" ein Fehler auftreten, dann werden Sie vom Installationsprogramm dar\x81"
       "ber in- "),
      " formiert. Das Installationsprogramm richtet auf  der von Ihnen ausgew\x84hlten ",
      " Festplatte das  Unterverzeichnis  D:\\KORVANTA ein, in welches die Programm- ",
      " dateien kopiert  werden. Weiterhin  wird im  Hauptverzeichnis D:\\ die Datei ",
      " KORVANTA.BAT installiert. Denken Sie bitte daran, da\xE1 das KORVANTA Programm ",
      " nur mit einem VGA-Videoadapter  und einer MAUS funktioniert, wobei der ent- ",
      " sprechende  MAUSTREIBER, wie  z. B. GMOUSE.COM oder GMOUSE.SYS, v o r  dem  ",
      " Aufruf des KORVANTA Programmes geladen werden mu\xE1.                           ",
  };
  for (int row = 9; row <= 20; ++row) {
    const std::string line = kPage[row - 9];
    EXPECT_EQ(page.row(row), side_row(line, 2)) << "row " << row;
    EXPECT_EQ(page.colours(row, 2, static_cast<int>(line.size())), std::string(line.size(), kWhiteOnBlue)) << row;
    // The frame's right edge stays yellow on blue.
    EXPECT_EQ(page.colours(row, 80, 1), std::string(1, kYellowOnBlue)) << row;
  }
  EXPECT_EQ(page.row(15)[36], 'D');
  EXPECT_EQ(page.row(15).substr(37, 41), ":\\KORVANTA ein, in welches die Programm- ");
  EXPECT_EQ(page.row(16)[64], 'D');
  EXPECT_EQ(page.row(16).substr(65, 13), ":\\ die Datei ");

  std::string message = side_row(" [ENTER] = Start des Installationsprogramms       ", 2);
  message.replace(52, 23, "[ESC] = Programmabbruch");
  EXPECT_EQ(page.row(22), message);
  EXPECT_EQ(page.colours(22, 1, 80), std::string(80, kYellowOnBlue));
  // The status row shows the folder and, from column 35, the free bytes.
  EXPECT_EQ(page.row(7).substr(0, 34), side_row("Installation f\x81r D:\\KORVANTA", 3).substr(0, 34));
  EXPECT_EQ(page.row(7)[34], ' ');
  EXPECT_NE(page.row(7).find(" Bytes frei auf Festplatte D:"), std::string::npos) << page.row(7);
}

TEST(InstallerScreens, ClearingLeavesTheFrameAndTheStatusLine) {
  InstallerMachine installer;
  installer.write_source_set();
  installer.type({key('c'), enter(), key('x')});
  ASSERT_TRUE(installer.run());
  ASSERT_FALSE(installer.commands.empty());
  // When the first copy runs: the work area and the message row are blank
  // inside the frame but for the folder line, and the free-space text is gone.
  const Screen& first = installer.commands[0].screen;
  EXPECT_EQ(first.row(7), side_row("Installation f\x81r C:\\KORVANTA", 3));
  EXPECT_EQ(first.row(9), testing::kSideRow);
  EXPECT_EQ(first.row(10), side_row("Verzeichnis C:\\KORVANTA erstellt", 4));
  for (int row = 11; row <= 20; ++row) EXPECT_EQ(first.row(row), testing::kSideRow) << row;
  EXPECT_EQ(first.row(22), testing::kSideRow);
  // The clear writes in yellow on blue, the page's white is gone.
  EXPECT_EQ(first.colours(13, 1, 80), std::string(80, kYellowOnBlue));
}

}  // namespace
}  // namespace korvanta
