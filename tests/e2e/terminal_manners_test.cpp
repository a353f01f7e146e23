// The kit among a terminal's conventions, in real tmux panes: a terminal
// too small for the screen, NO_COLOR, a terminal without cursor
// addressing, pastes and bursts of keys, and make demo's journey with its
// hints where the person looks.
#include <gtest/gtest.h>

#include <algorithm>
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
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kKeysIgnored = "Keys are ignored until it is large enough.";
const std::string kWayOut = "Press Ctrl-C three times to end KORVANTA.";
const std::string kWayOutLine = "ended by Ctrl-C, pressed three times at the notice that the terminal is too small";
const std::string kDemoHint = "Type KORVANTA to start the kit, EXIT to leave.";
const std::string kKeyWaitTitle = "KORVANTA - press a key to go on";
// The title each pane's shell sets before it starts the program.
const std::string kShellTitle = "title before the kit";

bool shows(const PaneRows& rows, const std::string& text) {
  for (const auto& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

bool shows_drive_prompt(const PaneRows& rows) { return row_is(rows, 7, framed(kDrivePrompt, 3)); }

// The rows one after another, as a line the terminal wrapped reads.
std::string wrapped_text(const PaneRows& rows) {
  std::string text;
  for (const auto& row : rows) text += row;
  return text;
}

std::string screen_text(const PaneRows& rows) {
  std::string screen;
  for (const auto& row : rows) screen += row + "\n";
  return screen;
}

class TerminalManners : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed (Debian: tmux)";
    fs::copy(KORVANTA_DIST_FOLDER, diskette());
    fs::create_directories(prefix());
  }

  std::string diskette() const { return folder_.path() + "/diskette"; }
  std::string prefix() const { return folder_.path() + "/prefix"; }
  std::string drive_c() const { return prefix() + "/drive_c"; }

  // Runs `program` (with its arguments, shell-quoted) in `folder` (the
  // diskette folder unless said) with a clean environment plus
  // `variables`; the pane stays once it has ended, so its last screen can
  // be read.
  void start(const std::string& program, const std::string& variables, int columns = 80, int rows = 25,
             const std::string& folder = "") {
    pane_.reset();
    std::ofstream(folder_.path() + "/run.sh")
        << "printf '\\033]2;" << kShellTitle << "\\033\\\\'\n"
        << "cd '" << (folder.empty() ? diskette() : folder) << "' || exit 1\n"
        << "timeout --foreground " << kLongestRunSeconds << " env -i PATH=\"$PATH\" TERM=\"$TERM\" LANG=C.UTF-8"
        << " HOME='" << folder_.path() << "' KORVANTA_PREFIX='" << prefix() << "' " << variables << " " << program
        << "\n"
        << "echo \"status $?\"\n"
        << "exec sleep " << kLongestRunSeconds << "\n";
    // Each pane its own server: a server just killed may still hold its socket.
    const std::string server = folder_.path() + "/server" + std::to_string(++panes_);
    fs::create_directories(server);
    pane_ = std::make_unique<TmuxPane>(server, "sh '" + folder_.path() + "/run.sh'", columns, rows);
    ASSERT_TRUE(pane_->started()) << "tmux could not start a session";
  }

  PaneRows await(const std::function<bool(const PaneRows&)>& ready, seconds deadline, const char* what) {
    PaneRows rows;
    const bool shown = pane_->wait_for(ready, deadline, rows);
    EXPECT_TRUE(shown) << "no " << what << " within " << deadline.count() << " s; the pane shows:\n"
                       << screen_text(rows);
    return rows;
  }

  bool await_title(const std::string& title, seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      if (pane_->title() == title) return true;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
  }

  TempFolder folder_;
  std::unique_ptr<TmuxPane> pane_;
  int panes_ = 0;
};

std::string installer() { return std::string("'") + KORVANTA_INSTALLER_PROGRAM + "'"; }
std::string interpreter() {
  return "'" + (fs::path(KORVANTA_INSTALLER_PROGRAM).parent_path() / "korvanta-command").string() + "'";
}

// Typed blind into a notice, "c" and ENTER would pick drive C: and start
// the copies; they are dropped, and the drive prompt waits once the
// terminal is large enough.
TEST_F(TerminalManners, KeysTypedWhileTheSizeNoticeStandsAreDropped) {
  start(installer(), "COLORTERM=truecolor", 60, 20);
  await([](const PaneRows& rows) { return shows(rows, kKeysIgnored) && shows(rows, "this one has 60x20."); },
        seconds(20), "size notice");
  for (const char* key : {"c", "Enter", "Enter", "c"}) {
    ASSERT_TRUE(pane_->send_keys({key}));
    std::this_thread::sleep_for(milliseconds(100));
  }
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(pane_->resize(80, 25));
  PaneRows rows = await(shows_drive_prompt, seconds(10), "drive prompt");
  std::this_thread::sleep_for(milliseconds(500));
  rows = pane_->rows();
  EXPECT_TRUE(shows_drive_prompt(rows)) << screen_text(rows);
  EXPECT_FALSE(shows(rows, "Installation f\xC3\xBCr C:\\KORVANTA")) << screen_text(rows);  // "für"
  // Keys count again at full size: ESC ends the installation.
  ASSERT_TRUE(pane_->send_keys({"Escape"}));
  await([](const PaneRows& shown) { return row_is(shown, 24, kPressAnyKeyRow); }, seconds(20), "end screen");
}

// The notice names its way out, and the frontend takes it: Ctrl-C three
// times within a second ends the session, whether its program waits for
// a key (the installer's drive prompt) or is in a pause that no key
// shortens (the starter's title pictures on the real clock). Two presses,
// or three spread over more than a second, change nothing.
TEST_F(TerminalManners, CtrlCThreeTimesAtTheSizeNoticeEndsTheSession) {
  const auto notice = [](const PaneRows& rows) { return shows(rows, kKeysIgnored) && shows(rows, kWayOut); };
  const auto ended = [](const PaneRows& rows) { return shows(rows, "status 3"); };
  start(installer(), "COLORTERM=truecolor", 60, 20);
  await(notice, seconds(20), "size notice with its way out");
  ASSERT_TRUE(pane_->send_keys({"C-c", "C-c"}));
  std::this_thread::sleep_for(milliseconds(1200));
  ASSERT_TRUE(pane_->send_keys({"C-c"}));
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(notice(pane_->rows())) << screen_text(pane_->rows());
  ASSERT_TRUE(pane_->send_keys({"C-c", "C-c"}));
  PaneRows rows = await(ended, seconds(5), "the end");
  EXPECT_NE(wrapped_text(rows).find(kWayOutLine), std::string::npos) << screen_text(rows);

  // The starter of an installed kit, in its first picture's fade.
  const ProgramRun installed = run_program(
      {KORVANTA_INSTALLER_PROGRAM,
       {},
       "c Enter x",
       {{"KORVANTA_PREFIX", prefix()}, {"KORVANTA_FRONTEND", "headless"}, {"KORVANTA_DRIVE_C_FREE", "67108864"}}},
      diskette());
  ASSERT_TRUE(fs::exists(drive_c() + "/KORVANTA/KORVANTA.OVL")) << installed.out << installed.err;
  start("'" + std::string(KORVANTA_STARTER_PROGRAM) + "'", "COLORTERM=truecolor", 60, 20, drive_c() + "/KORVANTA");
  await(notice, seconds(20), "size notice over the pictures");
  ASSERT_TRUE(pane_->send_keys({"C-c", "C-c", "C-c"}));
  rows = await(ended, seconds(5), "the end");
  EXPECT_NE(wrapped_text(rows).find(kWayOutLine), std::string::npos) << screen_text(rows);
}

// A program that ends while the terminal is narrow leaves its last screen
// cut to the width, never wrapped; on a very narrow one a line says why.
TEST_F(TerminalManners, TheLastScreenIsCutToANarrowTerminal) {
  const std::string line(70, 'A');
  start(interpreter() + " '/C ECHO " + line + "'", "", 60, 20);
  PaneRows rows = await([](const PaneRows& shown) { return shows(shown, "status 0"); }, seconds(20), "the end");
  EXPECT_TRUE(shows(rows, std::string(60, 'A'))) << screen_text(rows);
  for (const auto& row : rows) EXPECT_FALSE(row.starts_with("AAAAAAAAAA" + std::string(50, ' '))) << row;
  for (const auto& row : rows) EXPECT_NE(row, std::string(10, 'A')) << "a wrapped rest";

  pane_.reset();
  start(interpreter() + " '/C ECHO " + line + "'", "", 36, 20);
  rows = await([](const PaneRows& shown) { return shows(shown, "status 0"); }, seconds(20), "the end");
  EXPECT_TRUE(shows(rows, "(last screen left out: 36 columns)")) << screen_text(rows);
  EXPECT_FALSE(shows(rows, "AAAA")) << screen_text(rows);
}

// NO_COLOR: the installer's screen in intensity and reverse video only,
// every text still there.
TEST_F(TerminalManners, NoColorSendsNoColours) {
  start(installer(), "COLORTERM=truecolor NO_COLOR=1");
  PaneRows rows = await(shows_drive_prompt, seconds(20), "drive prompt");
  EXPECT_EQ(rows[0], kFrameTop);
  const PaneCells cells = pane_->cells();
  for (size_t row = 0; row < cells.size(); ++row) {
    for (size_t column = 0; column < cells[row].size(); ++column) {
      EXPECT_EQ(cells[row][column].foreground, kDefaultColour) << row + 1 << "," << column + 1;
      EXPECT_EQ(cells[row][column].background, kDefaultColour) << row + 1 << "," << column + 1;
    }
  }
  // The yellow-on-blue text is bold.
  EXPECT_NE(pane_->captured_with_sgr().find("\x1b[1m"), std::string::npos);
  ASSERT_TRUE(pane_->send_keys({"Escape"}));
}

// TERM=dumb: the terminal frontend is not used, and one line says which are.
TEST_F(TerminalManners, ADumbTerminalIsNotDrawnOnAndTheLineNamesTheOtherFrontends) {
  start("TERM=dumb " + installer(), "");
  PaneRows rows = await([](const PaneRows& shown) { return shows(shown, "TERM=dumb"); }, seconds(20), "the line");
  std::string joined;
  for (const auto& row : rows) joined += row.substr(0, row.find_last_not_of(' ') + 1);
  EXPECT_NE(joined.find("KORVANTA_FRONTEND=window"), std::string::npos) << joined;
  EXPECT_NE(joined.find("headless"), std::string::npos) << joined;
  EXPECT_FALSE(shows_drive_prompt(rows));
}

size_t count_rows_with(const PaneRows& rows, const std::string& text) {
  size_t count = 0;
  for (const auto& row : rows) count += row.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// Without a sound device: nothing said by a session that plays no tone, one
// line by a session that plays the signal tune twice.
TEST_F(TerminalManners, NoSoundDeviceIsSaidOnceASessionAndOnlyWhenItSounds) {
  const std::string kNoSound = "korvanta-installer: no sound device";
  const auto ended = [](const PaneRows& rows) { return shows(rows, "status 0"); };
  const auto end_screen = [](const PaneRows& rows) { return row_is(rows, 24, kPressAnyKeyRow); };
  start(installer(), "COLORTERM=truecolor SDL_AUDIODRIVER=no_such_driver");
  await(shows_drive_prompt, seconds(20), "drive prompt");
  ASSERT_TRUE(pane_->send_keys({"Escape"}));
  await(end_screen, seconds(20), "end screen");
  ASSERT_TRUE(pane_->send_keys({"x"}));
  PaneRows rows = await(ended, seconds(20), "the end");
  EXPECT_EQ(count_rows_with(rows, kNoSound), 0u) << screen_text(rows);

  pane_.reset();
  start(installer(), "COLORTERM=truecolor SDL_AUDIODRIVER=no_such_driver");
  const auto not_found = [](const PaneRows& shown) { return shows(shown, "Festplatte nicht gefunden !"); };
  // The prompt may stand a moment before its key wait (which flushes what
  // came before it): "d" is typed again until the dialog answers.
  const auto answer_d = [&](const char* what) {
    PaneRows shown;
    for (int attempt = 0; attempt < 40 && !not_found(shown); ++attempt) {
      ASSERT_TRUE(pane_->send_keys({"d"}));
      pane_->wait_for(not_found, milliseconds(500), shown);
    }
    EXPECT_TRUE(not_found(shown)) << "no " << what << "; the pane shows:\n" << screen_text(shown);
  };
  await(shows_drive_prompt, seconds(20), "drive prompt");
  answer_d("drive-not-found dialog");
  ASSERT_TRUE(pane_->send_keys({"Enter"}));
  await([&](const PaneRows& shown) { return shows_drive_prompt(shown) && !not_found(shown); }, seconds(20),
        "drive prompt again");
  answer_d("second drive-not-found dialog");
  ASSERT_TRUE(pane_->send_keys({"Escape"}));
  await(end_screen, seconds(20), "end screen");
  ASSERT_TRUE(pane_->send_keys({"x"}));
  rows = await(ended, seconds(20), "the end");
  EXPECT_EQ(count_rows_with(rows, kNoSound), 1u) << screen_text(rows);
}

// Keys that come faster than the program reads them wait for room in the
// PC's buffer of 15: a pasted command line, a burst of send-keys and a
// paste of 500 characters (five command lines) all arrive whole.
TEST_F(TerminalManners, PastesAndBurstsArriveWhole) {
  fs::create_directories(drive_c());
  std::ofstream(drive_c() + "/KORVANTA.BAT") << "ECHO pasted whole\r\n";
  start(interpreter(), "", 80, 25, drive_c());
  await([](const PaneRows& rows) { return row_is(rows, 1, "C:\\>" + std::string(76, ' ')); }, seconds(20), "prompt");

  ASSERT_TRUE(pane_->paste("TYPE KORVANTA.BAT\r"));
  PaneRows rows = await([](const PaneRows& shown) { return shows(shown, "ECHO pasted whole"); }, seconds(20),
                        "the batch file's text");
  EXPECT_FALSE(shows(rows, "nicht gefunden")) << screen_text(rows);

  const std::string echoed = "abcdefghijklmnopqrstuvwxyz0123456789";
  ASSERT_TRUE(pane_->send_keys({"ECHO " + echoed, "Enter"}));
  // The command's row starts with the prompt, ECHO's output row with the text.
  await(
      [&](const PaneRows& shown) {
        return std::any_of(shown.begin(), shown.end(), [&](const std::string& row) { return row.starts_with(echoed); });
      },
      seconds(20), "the whole ECHO");

  // Each line is 100 characters with its carriage return.
  std::string paste, expected;
  for (int line = 1; line <= 5; ++line) {
    std::string text = "line " + std::to_string(line) + " ";
    text.resize(83, static_cast<char>('a' + line));
    paste += "ECHO " + text + ">>PASTE.TXT\r";
    expected += text + "\r\n";
  }
  ASSERT_EQ(paste.size(), 500u);
  ASSERT_TRUE(pane_->paste(paste));
  const auto until = std::chrono::steady_clock::now() + seconds(20);
  std::string written;
  while (std::chrono::steady_clock::now() < until && written != expected) {
    std::this_thread::sleep_for(milliseconds(100));
    std::ifstream in(drive_c() + "/PASTE.TXT", std::ios::binary);
    written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(written, expected);
  ASSERT_TRUE(pane_->send_keys({"EXIT", "Enter"}));
  await([](const PaneRows& shown) { return shows(shown, "status 0"); }, seconds(20), "the end");
}

// make demo's journey in an 80x25 terminal: the prompt's own screen says
// what to type, while the title picture waits for a key the terminal's
// title says so, and a typo at the prompt does not make the demo fail. The
// virtual clock only spares the wall time of the fades.
TEST_F(TerminalManners, TheDemoShowsItsHintsWhereThePersonLooks) {
  start("'" + std::string(KORVANTA_DEMO_SCRIPT) + "' '" + KORVANTA_BUILD_FOLDER + "'",
        "COLORTERM=truecolor KORVANTA_CLOCK=virtual KORVANTA_DRIVE_C_FREE=67108864 KORVANTA_DEMO_PREFIX='" +
            folder_.path() + "/demo'");
  await(shows_drive_prompt, seconds(20), "drive prompt");
  ASSERT_TRUE(pane_->send_keys({"c"}));
  await([](const PaneRows& rows) { return shows(rows, "[ENTER] = Start des Installationsprogramms"); }, seconds(20),
        "introduction page");
  ASSERT_TRUE(pane_->send_keys({"Enter"}));
  await([](const PaneRows& rows) { return row_is(rows, 24, kPressAnyKeyRow); }, seconds(60), "end screen");
  ASSERT_TRUE(pane_->send_keys({"x"}));
  // The end screen's last line names "C:\>KORVANTA" too: the prompt is the
  // screen whose first row is the hint.
  PaneRows rows = await([](const PaneRows& shown) { return !shown.empty() && shown[0].starts_with(kDemoHint); },
                        seconds(20), "prompt with the hint");
  ASSERT_GE(rows.size(), 2u);
  EXPECT_TRUE(rows[1].starts_with("C:\\>")) << screen_text(rows);

  ASSERT_TRUE(pane_->send_keys({"KORVANTA", "Enter"}));
  EXPECT_TRUE(await_title(kKeyWaitTitle, seconds(40))) << "title: " << pane_->title();
  // KORVANTA.EXE and the module it hands over to run as the interpreter's
  // child; their wait lasts until its key, and so does the hint.
  std::this_thread::sleep_for(seconds(1));
  EXPECT_EQ(pane_->title(), kKeyWaitTitle);
  ASSERT_TRUE(pane_->send_keys({"x"}));
  rows = await([](const PaneRows& shown) { return shows(shown, "mFirst"); }, seconds(20), "demo text screen");
  EXPECT_NE(pane_->title(), kKeyWaitTitle);
  ASSERT_TRUE(pane_->send_keys({"x"}));
  // The module clears the screen before it ends: the prompt comes back at
  // the top (after the blank line that parts a command's output from it),
  // with nothing of the block's frame around it.
  const auto prompt_on_a_clear_screen = [](const PaneRows& shown) {
    if (shown.size() < 25) return false;
    for (size_t row = 0; row < 25; ++row) {
      if (shown[row] != (row == 1 ? "C:\\>" + std::string(76, ' ') : std::string(80, ' '))) return false;
    }
    return true;
  };
  await(prompt_on_a_clear_screen, seconds(20), "prompt again on a clear screen");
  // A typo before EXIT: the prompt's status is the failed command's, the
  // demo's still 0, for the demo itself ended as it should.
  ASSERT_TRUE(pane_->send_keys({"KORVANTX", "Enter"}));
  await([](const PaneRows& shown) { return shows(shown, "Ung\xC3\xBCltiger Befehl oder Dateiname"); }, seconds(20),
        "the typo's message");
  ASSERT_TRUE(pane_->send_keys({"EXIT", "Enter"}));
  await([](const PaneRows& shown) { return shows(shown, "status 0"); }, seconds(20), "the demo's end");
  EXPECT_EQ(pane_->title(), kShellTitle);
}

// A terminal with the 256-colour palette and no direct colour (no
// COLORTERM, TERM=tmux-256color): text and pictures use the palette's
// numbers 16-255, which look the same in every terminal. The installer's
// 14 on 1 is the palette's nearest to the VGA's FFFF55 on 0000AA: 227
// (FFFF5F) on 19 (0000AF).
TEST_F(TerminalManners, WithoutDirectColourTheKitDrawsWithThe256ColourPalette) {
  start("'" + std::string(KORVANTA_DEMO_SCRIPT) + "' '" + KORVANTA_BUILD_FOLDER + "'",
        "TERM=tmux-256color KORVANTA_CLOCK=virtual KORVANTA_DRIVE_C_FREE=67108864 KORVANTA_DEMO_PREFIX='" +
            folder_.path() + "/demo'");
  await(shows_drive_prompt, seconds(20), "drive prompt");
  PaneCells cells = pane_->cells();
  ASSERT_GE(cells.size(), 7u);
  ASSERT_GE(cells[6].size(), 3u);
  EXPECT_EQ(cells[6][2].glyph, "A");
  EXPECT_EQ(cells[6][2].foreground, kIndexedColour + 227);
  EXPECT_EQ(cells[6][2].background, kIndexedColour + 19);
  ASSERT_TRUE(pane_->send_keys({"c"}));
  await([](const PaneRows& rows) { return shows(rows, "[ENTER] = Start des Installationsprogramms"); }, seconds(20),
        "introduction page");
  ASSERT_TRUE(pane_->send_keys({"Enter"}));
  await([](const PaneRows& rows) { return row_is(rows, 24, kPressAnyKeyRow); }, seconds(60), "end screen");
  ASSERT_TRUE(pane_->send_keys({"x"}));
  await([](const PaneRows& rows) { return !rows.empty() && rows[0].starts_with(kDemoHint); }, seconds(20), "prompt");

  ASSERT_TRUE(pane_->send_keys({"KORVANTA", "Enter"}));
  ASSERT_TRUE(await_title(kKeyWaitTitle, seconds(40))) << "title: " << pane_->title();
  cells = pane_->cells();
  int coloured = 0;
  for (size_t row = 0; row < cells.size(); ++row) {
    for (size_t column = 0; column < cells[row].size(); ++column) {
      const PaneCell& cell = cells[row][column];
      if (cell.foreground == kDefaultColour && cell.background == kDefaultColour) continue;  // beside the picture
      EXPECT_GE(cell.foreground, kIndexedColour + 16) << row + 1 << "," << column + 1;
      EXPECT_LT(cell.foreground, kIndexedColour + 256) << row + 1 << "," << column + 1;
      EXPECT_GE(cell.background, kIndexedColour + 16) << row + 1 << "," << column + 1;
      EXPECT_LT(cell.background, kIndexedColour + 256) << row + 1 << "," << column + 1;
      coloured += cell.foreground != kIndexedColour + 16 || cell.background != kIndexedColour + 16 ? 1 : 0;
    }
  }
  EXPECT_GT(coloured, 0) << "the picture is all black";
  ASSERT_TRUE(pane_->send_keys({"x"}));
  await([](const PaneRows& shown) { return shows(shown, "mFirst"); }, seconds(20), "demo text screen");
  ASSERT_TRUE(pane_->send_keys({"x"}));
  await([](const PaneRows& shown) { return shows(shown, "C:\\>"); }, seconds(20), "prompt again");
  ASSERT_TRUE(pane_->send_keys({"EXIT", "Enter"}));
  await([](const PaneRows& shown) { return shows(shown, "status 0"); }, seconds(20), "the demo's end");
}

// In a multiplexer's pane (TMUX set, or TERM naming tmux or screen) the
// kit asks no kitty graphics question, which tmux would take for the
// pane's title: the title stays the shell's, while the kit runs and after.
TEST_F(TerminalManners, AMultiplexersPaneKeepsItsTitle) {
  for (const char* variables :
       {"TMUX=/tmp/tmux-0/default,1,0 TERM=xterm-256color", "TERM=screen-256color", "TERM=tmux-256color"}) {
    SCOPED_TRACE(variables);
    start(installer(), std::string("COLORTERM=truecolor ") + variables);
    await(shows_drive_prompt, seconds(20), "drive prompt");
    EXPECT_EQ(pane_->title(), kShellTitle);
    ASSERT_TRUE(pane_->send_keys({"Escape"}));
    await([](const PaneRows& rows) { return row_is(rows, 24, kPressAnyKeyRow); }, seconds(20), "end screen");
    ASSERT_TRUE(pane_->send_keys({"x"}));
    await([](const PaneRows& rows) { return shows(rows, "status 0"); }, seconds(20), "the end");
    EXPECT_EQ(pane_->title(), kShellTitle);
  }
}

}  // namespace
}  // namespace korvanta::e2e
