// The installer run headless as a person runs it: a whole installation onto
// C: through the command interpreter, a second one onto the same drive, and
// each way an installation ends early.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/e2e/installer_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// The rows 24 and 25 and 23 of every end.
void expect_end_screen(const std::vector<std::string>& rows) {
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[22], kFrameJunction);
  EXPECT_EQ(rows[23], kPressAnyKeyRow);
  EXPECT_EQ(rows[24], kFrameBottom);
}

std::vector<std::string> dump_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Installer, AWholeInstallationOntoC) {
  InstallerSite site;
  TempFolder dump;
  ProgramRun run = site.run("c Enter x", {{"KORVANTA_DUMP", dump.path()}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 4u) << run.out;
  EXPECT_EQ(points[0].head, "=== 0001 key ===");
  EXPECT_EQ(points[3].head, "=== 0004 end ===");

  const auto& rows = points[3].lines;
  expect_end_screen(rows);
  EXPECT_EQ(rows[6], framed(kInstallationForC, 3));
  EXPECT_EQ(rows[8], framed("", 2));
  // "D U R C H G E F Ü H R T"
  EXPECT_EQ(rows[9], framed("  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F \xC3\x9C H R T", 2));
  EXPECT_EQ(rows[11], kFrameSide);
  const char* kSecondGroup[8] = {"KORV_001.DAT", "KORV_002.DAT", "KORV_003.DAT", "KORV_004.DAT",
                                 "KORV_005.DAT", "KORV_006.DAT", "KORVANTA.TXT", "BESTELL.TXT "};
  for (int line = 0; line < 8; ++line) {
    EXPECT_EQ(rows[12 + line],
              framed(std::string("  Datei ") + kSecondGroup[line] + " in Verzeichnis C:\\KORVANTA kopiert", 2))
        << "row " << 13 + line;
  }
  EXPECT_EQ(rows[21], framed("  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA", 2));

  // Yellow on magenta across the band and the start line, yellow on red
  // across the end screen's band.
  auto attributes = dump_lines(dump.path() + "/0004.attr");
  ASSERT_EQ(attributes.size(), 25u);
  for (int row : {9, 10, 11, 22}) {
    EXPECT_EQ(attributes[static_cast<size_t>(row - 1)], "1E" + repeated("5E", 78) + "1E") << "row " << row;
  }
  EXPECT_EQ(attributes[23], "1E" + repeated("4E", 78) + "1E");

  for (const SourceFile& file : source_files()) {
    const std::string copy = site.drive_c() + (file.into_root ? "/" : "/KORVANTA/") + file.name;
    ASSERT_TRUE(fs::exists(copy)) << copy;
    EXPECT_EQ(read_host_file(copy), read_host_file(site.source() + "/" + file.name)) << file.name;
  }
  EXPECT_FALSE(fs::exists(site.drive_c() + "/KORVANTA/KORVANTA.BAT"));
  EXPECT_EQ(std::distance(fs::directory_iterator(site.drive_c() + "/KORVANTA"), fs::directory_iterator()), 16);
}

TEST(Installer, ASecondInstallationCopiesIntoTheExistingFolder) {
  InstallerSite site;
  ASSERT_EQ(site.run("c Enter x").exit_status, 0);
  // The copies of the first run are replaced by the second's.
  write_host_file(site.drive_c() + "/KORVANTA/DEMO.EXE", "changed");

  ProgramRun run = site.run("c Enter Enter x");
  EXPECT_EQ(run.exit_status, 0) << run.err;
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 5u) << run.out;
  // The dialog comes after the introduction page, on a cleared work area:
  // no line reports a created folder.
  const auto& dialog = points[2].lines;
  ASSERT_EQ(dialog.size(), 25u);
  EXPECT_EQ(dialog[21], framed(kFolderExists, 3));
  EXPECT_EQ(dialog[6], framed(kInstallationForC, 3));
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(dialog[static_cast<size_t>(row - 1)], kFrameSide) << row;

  const auto& rows = points[4].lines;
  expect_end_screen(rows);
  EXPECT_EQ(rows[21], framed("  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA", 2));
  EXPECT_EQ(read_host_file(site.drive_c() + "/KORVANTA/DEMO.EXE"), read_host_file(site.source() + "/DEMO.EXE"));
}

// Row 22 with `text` from column 3 and the ESC prompt from column 53.

struct EndCase {
  const char* what;
  std::string keys;
  std::vector<std::pair<std::string, std::string>> environment;
  std::function<void(const InstallerSite&)> change;
  std::string message_row;  // row 22 at the end
};

TEST(Installer, EachEarlyEndLeavesItsMessageAboveTheEndScreen) {
  const EndCase kCases[] = {
      {"DEMO-2.KOR and KORVANTA.BAT missing",
       "x",
       {},
       [](const InstallerSite& s) {
         fs::remove(s.source() + "/DEMO-2.KOR");
         fs::remove(s.source() + "/KORVANTA.BAT");
       },
       framed("Datei DEMO-2.KOR nicht gefunden !", 3)},
      {"KORVANTA.EXE missing: the first file",
       "x",
       {},
       [](const InstallerSite& s) { fs::remove(s.source() + "/KORVANTA.EXE"); },
       framed("Datei KORVANTA.EXE nicht gefunden !", 3)},
      {"KORV_004.DAT holding its name at offset 0",
       "x",
       {},
       [](const InstallerSite& s) {
         write_host_file(s.source() + "/KORV_004.DAT", "KORV_004.DAT" + std::string(58856, 'x'));
       },
       framed("Datei KORV_004.DAT ist besch\xC3\xA4"
              "digt !",
              3)},
      {"ESC at the drive prompt", "Escape x", {}, {}, with_esc_prompt(kHint)},
      {"an unknown drive and ESC", "d Escape x", {}, {}, framed(kDriveNotFound, 3)},
      {"849999 free bytes", "c x", {{"KORVANTA_DRIVE_C_FREE", "849999"}}, {}, framed("Programm abgebrochen !", 3)},
      {"ESC after the introduction page",
       "c Escape x",
       {},
       {},
       framed(" [ENTER] = Start des Installationsprogramms        [ESC] = Programmabbruch", 2)},
      {"the diskette not ready at the first open",
       "x",
       {{"KORVANTA_FAULT_A", "not_ready:1-1"}},
       {},
       framed("Laufwerk ist nicht bereit !", 3)},
  };
  for (const EndCase& item : kCases) {
    SCOPED_TRACE(item.what);
    InstallerSite site;
    if (item.change) item.change(site);
    ProgramRun run = site.run(item.keys, item.environment);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto rows = last_rows(run);
    expect_end_screen(rows);
    if (rows.size() == 25u) {
      EXPECT_EQ(rows[21], item.message_row);
    }
    // Nothing reached the hard disk.
    EXPECT_FALSE(fs::exists(site.drive_c() + "/KORVANTA"));
  }
}

TEST(Installer, NoDisketteDriveShowsOnlyItsMessageAndTheEndScreen) {
  InstallerSite site;
  ProgramRun run = site.run("x", {{"KORVANTA_MACHINE", "floppies=0"}});
  EXPECT_EQ(run.exit_status, 0);
  auto rows = last_rows(run);
  expect_end_screen(rows);
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(rows[static_cast<size_t>(row - 1)], std::string(80, ' ')) << row;
  EXPECT_EQ(rows[21], "  Kein Diskettenlaufwerk gefunden !" + std::string(45, ' '));
}

TEST(Installer, TheDrivePromptAndWhatStopsAtIt) {
  InstallerSite site;
  ProgramRun run = site.run("Escape x");
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 3u);
  const auto& prompt = points[0].lines;
  ASSERT_EQ(prompt.size(), 25u);
  EXPECT_EQ(prompt[6], framed(kDrivePrompt, 3));
  EXPECT_EQ(prompt[21], with_esc_prompt(kHint));
  // After ESC the prompt and the hint stay; the end screen follows.
  EXPECT_EQ(points[2].lines[6], framed(kDrivePrompt, 3));
  EXPECT_EQ(points[2].lines[21], with_esc_prompt(kHint));
}

TEST(Installer, AnUnknownDriveAndEnterVerifiesAgainAndAsksAgain) {
  InstallerSite site;
  // The source set is checked anew after ENTER: a file removed meanwhile
  // would be found missing. Here the whole set is still there.
  ProgramRun run = site.run("d Enter c Escape x");
  EXPECT_EQ(run.exit_status, 0);
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 6u) << run.out;
  EXPECT_EQ(points[1].lines[21], framed(kDriveNotFound, 3));
  EXPECT_EQ(points[1].lines[6], framed(kDrivePrompt, 3));
  // The prompt again, on a screen drawn anew.
  EXPECT_EQ(points[2].lines[6], framed(kDrivePrompt, 3));
  EXPECT_EQ(points[2].lines[21], with_esc_prompt(kHint));
  // Then C: and the introduction page.
  EXPECT_TRUE(points[3].lines[6].starts_with("\xE2\x95\x91 " + kInstallationForC)) << points[3].lines[6];
  EXPECT_TRUE(points[3].lines[14].starts_with("\xE2\x95\x91 Festplatte das  Unterverzeichnis  C:\\KORVANTA ein"));
}

TEST(Installer, ExactlyEnoughFreeBytesAreAcceptedAndOneClusterLessIsNot) {
  struct RoomCase {
    const char* free;
    bool accepted;
    const char* shown;
  };
  // 849999 bytes are shown as whole 512-byte clusters: 1660 of them.
  const RoomCase kCases[] = {{"850000", true, "850000"}, {"849984", false, "849984"}, {"849999", false, "849920"}};
  for (const RoomCase& item : kCases) {
    SCOPED_TRACE(item.free);
    InstallerSite site;
    ProgramRun run = site.run(item.accepted ? "c Escape x" : "c x", {{"KORVANTA_DRIVE_C_FREE", item.free}});
    EXPECT_EQ(run.exit_status, 0);
    auto points = transcript_points(run.out);
    ASSERT_GE(points.size(), 2u);
    const auto& second = points[1].lines;
    ASSERT_EQ(second.size(), 25u);
    if (item.accepted) {
      // "Installation für C:\KORVANTA" and, from column 35, the count.
      EXPECT_EQ(second[6], framed(kInstallationForC + "    " + " " + item.shown + " Bytes frei auf Festplatte C:", 3));
    } else {
      // "Nicht genügend ..." in the red band, the count with a blank each side.
      EXPECT_EQ(second[9], framed("           Nicht gen\xC3\xBCgend freier Speicherplatz auf Festplatte C:", 2));
      EXPECT_EQ(second[13], framed(std::string("von  850000 Bytes ben\xC3\xB6tigt. Es wurden jedoch nur ") +
                                       item.shown + " freie Bytes auf der",
                                   3));
      EXPECT_EQ(second[14], framed("angegebenen Festplatte C: gefunden.", 3));
      EXPECT_EQ(second[21], framed("Programm abgebrochen !", 3));
    }
  }
}

}  // namespace
}  // namespace korvanta::e2e
