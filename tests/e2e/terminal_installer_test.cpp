// The installer in a real terminal, as a person meets it: a tmux pane of
// 80x25 with true colour, a fresh copy of the sample distribution as the
// diskette, the terminal frontend chosen because stdin and stdout are a
// terminal. The keys go in as a person types them; the screens are read
// back from the terminal, and its settings must be the same afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "tests/e2e/installer_run.h"
#include "tests/e2e/tmux_pane.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// The VGA's text colours as a true-colour terminal shows them.
constexpr int64_t kBlack = 0x000000, kBlue = 0x0000AA, kRed = 0xAA0000, kMagenta = 0xAA00AA;
constexpr int64_t kLightGrey = 0xAAAAAA, kYellow = 0xFFFF55, kWhite = 0xFFFFFF;

// A drive C: of exactly 64 MiB free (2048 clusters of 32 KiB), so the
// status row's count is known.
const char* const kFreeBytes = "67108864";
// Within the end-to-end tests' time limit of 120 s.

// Rows 9 to 20 of the introduction page for drive C:, each from column 2.
const std::string kIntroduction[12] = {
    " Dieses Installationsprogramm  kopiert das KORVANTA Programm  auf Ihre Fest- ",
    " platte. Da Sie bereits die  Festplatte ausgew\xC3\xA4hlt  haben, geschieht die In- ",  // ä
    " stallation jetzt automatisch, d. h.  es werden keine  weiteren Eingaben von ",
    " Ihnen ben\xC3\xB6tigt. Sollte w\xC3\xA4hrend  des Kopierens  der KORVANTA Programmdateien ",  // ö ä
    " ein Fehler auftreten, dann werden Sie vom Installationsprogramm dar\xC3\xBC"
    "ber in- ",                                                                              // ü
    " formiert. Das Installationsprogramm richtet auf  der von Ihnen ausgew\xC3\xA4hlten ",  // ä
    " Festplatte das  Unterverzeichnis  C:\\KORVANTA ein, in welches die Programm- ",
    " dateien kopiert  werden. Weiterhin  wird im  Hauptverzeichnis C:\\ die Datei ",
    " KORVANTA.BAT installiert. Denken Sie bitte daran, da\xC3\x9F das KORVANTA Programm ",  // ß
    " nur mit einem VGA-Videoadapter  und einer MAUS funktioniert, wobei der ent- ",
    " sprechende  MAUSTREIBER, wie  z. B. GMOUSE.COM oder GMOUSE.SYS, v o r  dem  ",
    " Aufruf des KORVANTA Programmes geladen werden mu\xC3\x9F.                           ",  // ß
};

// Row 22 with `text` from column 3 and the ESC prompt from column 53.

bool at_drive_prompt(const PaneRows& rows) {
  return row_is(rows, 7, framed(kDrivePrompt, 3)) && row_is(rows, 22, with_esc_prompt(kHint));
}

// Every written (non-blank) cell of `row` from `first` to `last` (1-based)
// in `foreground` on `background`; blanks in `background`.
void expect_colours(const PaneCells& cells, int row, int first, int last, int64_t foreground, int64_t background) {
  ASSERT_GE(cells.size(), static_cast<size_t>(row));
  const auto& line = cells[static_cast<size_t>(row - 1)];
  ASSERT_GE(line.size(), static_cast<size_t>(last)) << "row " << row;
  for (int column = first; column <= last; ++column) {
    const PaneCell& cell = line[static_cast<size_t>(column - 1)];
    EXPECT_EQ(cell.background, background) << "row " << row << " column " << column;
    if (cell.glyph != " ") {
      EXPECT_EQ(cell.foreground, foreground) << "row " << row << " column " << column;
    }
  }
}

class TerminalInstaller : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed (Debian: tmux)";
    fs::copy(KORVANTA_DIST_FOLDER, diskette());
    fs::create_directories(prefix());
    // The terminal's settings are noted inside the pane before and after
    // the installer, which runs with a clean environment of its own. Should
    // the test itself be killed, the installer still ends within the test's
    // time limit, and the server with it.
    std::ofstream(folder_.path() + "/run.sh")
        << "stty -g > '" << file("stty_before") << "'\n"
        << "cd '" << diskette() << "' || exit 1\n"
        << "timeout --foreground " << kLongestRunSeconds << " env -i PATH=\"$PATH\" TERM=\"$TERM\" LANG=C.UTF-8"
        << " HOME='" << folder_.path() << "' COLORTERM=truecolor KORVANTA_PREFIX='" << prefix() << "'"
        << " KORVANTA_DRIVE_C_FREE=" << kFreeBytes << " '" << KORVANTA_INSTALLER_PROGRAM << "'\n"
        << "echo $? > '" << file("status") << "'\n"
        << "stty -g > '" << file("stty_after.part") << "' && mv '" << file("stty_after.part") << "' '"
        << file("stty_after") << "'\n";
    pane_ = std::make_unique<TmuxPane>(folder_.path(), "sh '" + folder_.path() + "/run.sh'");
    ASSERT_TRUE(pane_->started()) << "tmux could not start a session";
  }

  std::string diskette() const { return folder_.path() + "/diskette"; }
  std::string prefix() const { return folder_.path() + "/prefix"; }
  std::string file(const char* name) const { return folder_.path() + "/" + name; }

  // Waits up to `deadline` for the screen `ready` describes.
  PaneRows await(const std::function<bool(const PaneRows&)>& ready, seconds deadline, const char* what) {
    PaneRows rows;
    const bool shown = pane_->wait_for(ready, deadline, rows);
    std::string screen;
    for (const auto& row : rows) screen += row + "\n";
    EXPECT_TRUE(shown) << "no " << what << " within " << deadline.count() << " s; the pane shows:\n" << screen;
    return rows;
  }

  TempFolder folder_;
  std::unique_ptr<TmuxPane> pane_;
};

TEST_F(TerminalInstaller, AWholeInstallationOntoCWithKeysThatChangeNothing) {
  PaneRows rows = await(at_drive_prompt, seconds(20), "drive prompt");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], kFrameTop);
  // Row 2: the title from column 31, the year notice in columns 70-77.
  EXPECT_EQ(rows[1].substr(0, 3 + 29), "\xE2\x95\x91" + std::string(29, ' '));  // ║
  EXPECT_EQ(rows[1].substr(3 + 29, 15 + 24), "K O R V A N T A" + std::string(24, ' '));
  EXPECT_TRUE(rows[1].ends_with("  \xE2\x95\x91")) << rows[1];
  EXPECT_EQ(rows[2], framed("Festplatten - Installation", 26));
  EXPECT_TRUE(rows[3].starts_with("\xE2\x95\x91" + std::string(14, ' '))) << rows[3];
  EXPECT_EQ(rows[4], kFrameBottom);
  EXPECT_EQ(rows[5], kFrameTop);
  EXPECT_EQ(rows[7], kFrameSeparator);
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(rows[static_cast<size_t>(row - 1)], kFrameSide) << "row " << row;
  EXPECT_EQ(rows[20], kFrameSeparator);
  EXPECT_EQ(rows[22], kFrameBottom);
  EXPECT_EQ(rows[23], std::string(80, ' '));
  EXPECT_EQ(rows[24], std::string(80, ' '));
  {
    const PaneCells cells = pane_->cells();
    for (int row = 1; row <= 23; ++row) expect_colours(cells, row, 1, 80, kYellow, kBlue);
    for (int row = 24; row <= 25; ++row) expect_colours(cells, row, 1, 80, kLightGrey, kBlack);
  }

  // Ctrl-C, Alt+C and F1 change nothing. The "d" typed after them answers
  // the prompt that is still waiting: the drive-not-found dialog, not the
  // introduction page. A terminal tells no key releases, so Ctrl or Alt
  // may still count as held when "d" is read, which drops it; "d" is then
  // typed again until it is taken.
  ASSERT_TRUE(pane_->send_keys({"C-c"}));
  ASSERT_TRUE(pane_->send_keys({"M-c"}));
  ASSERT_TRUE(pane_->send_keys({"F1"}));
  const auto dialog = [](const PaneRows& shown) {
    return row_is(shown, 7, framed(kDrivePrompt, 3)) && row_is(shown, 22, framed(kDriveNotFound, 3));
  };
  for (int attempt = 0; attempt < 40; ++attempt) {
    ASSERT_TRUE(pane_->send_keys({"d"}));
    if (pane_->wait_for(dialog, std::chrono::milliseconds(300), rows)) break;
    ASSERT_TRUE(at_drive_prompt(rows)) << "the prompt screen changed:\n" << rows[6] << "\n" << rows[21];
  }
  ASSERT_TRUE(dialog(rows)) << rows[21];

  // ENTER starts over: the screen drawn anew, the prompt again.
  ASSERT_TRUE(pane_->send_keys({"Enter"}));
  rows = await(at_drive_prompt, seconds(20), "drive prompt after the restart");
  ASSERT_TRUE(pane_->send_keys({"c"}));
  rows = await([](const PaneRows& shown) { return row_is(shown, 9, framed(kIntroduction[0], 2)); }, seconds(10),
               "introduction page");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[6], framed(kInstallationForC + "    " + " " + kFreeBytes + " Bytes frei auf Festplatte C:", 3));
  for (int row = 9; row <= 20; ++row) {
    EXPECT_EQ(rows[static_cast<size_t>(row - 1)], framed(kIntroduction[row - 9], 2)) << "row " << row;
  }
  EXPECT_EQ(rows[21], framed(" [ENTER] = Start des Installationsprogramms        [ESC] = Programmabbruch", 2));
  {
    const PaneCells cells = pane_->cells();
    expect_colours(cells, 7, 1, 80, kYellow, kBlue);
    for (int row = 9; row <= 20; ++row) expect_colours(cells, row, 2, 79, kWhite, kBlue);
    expect_colours(cells, 22, 1, 80, kYellow, kBlue);
  }

  ASSERT_TRUE(pane_->send_keys({"Enter"}));
  // "... D U R C H G E F Ü H R T"
  const std::string band = "  I N S T A L L A T I O N   E R F O L G R E I C H   D U R C H G E F \xC3\x9C H R T   ";
  const std::string start_line = "  Starten Sie das KORVANTA Programm durch Eingabe von C:\\>KORVANTA            ";
  rows = await([&](const PaneRows& shown) { return row_is(shown, 24, kPressAnyKeyRow); }, seconds(60), "end screen");
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[8], framed(std::string(78, ' '), 2));
  EXPECT_EQ(rows[9], framed(band, 2));
  EXPECT_EQ(rows[10], framed(std::string(78, ' '), 2));
  EXPECT_EQ(rows[21], framed(start_line, 2));
  EXPECT_EQ(rows[22], kFrameJunction);
  EXPECT_EQ(rows[24], kFrameBottom);
  {
    const PaneCells cells = pane_->cells();
    for (int row : {9, 10, 11, 22}) {
      expect_colours(cells, row, 1, 1, kYellow, kBlue);
      expect_colours(cells, row, 2, 79, kYellow, kMagenta);
      expect_colours(cells, row, 80, 80, kYellow, kBlue);
    }
    expect_colours(cells, 24, 2, 79, kYellow, kRed);
  }

  // Any key leaves; the terminal is as it was.
  ASSERT_TRUE(pane_->send_keys({"x"}));
  const auto until = std::chrono::steady_clock::now() + seconds(20);
  while (!fs::exists(file("stty_after")) && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  ASSERT_TRUE(fs::exists(file("stty_after"))) << "the installer did not end";
  EXPECT_EQ(read_host_file(file("status")), "0\n");
  EXPECT_FALSE(read_host_file(file("stty_before")).empty());
  EXPECT_EQ(read_host_file(file("stty_after")), read_host_file(file("stty_before")));

  // What the installation copied.
  const std::string drive_c = prefix() + "/drive_c";
  EXPECT_EQ(read_host_file(drive_c + "/KORVANTA.BAT"), read_host_file(diskette() + "/KORVANTA.BAT"));
  for (const char* name : {"KORVANTA.EXE", "KORVANTA.OVL", "KORV_006.DAT", "BESTELL.TXT"}) {
    EXPECT_EQ(read_host_file(drive_c + "/KORVANTA/" + name), read_host_file(diskette() + "/" + name)) << name;
  }
}

}  // namespace
}  // namespace korvanta::e2e
