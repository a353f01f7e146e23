// The kit among a terminal's conventions, in real tmux panes: a terminal
// too small for the screen, NO_COLOR, a terminal without cursor
// addressing, and make demo's journey with its hints where the person looks.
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
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kKeysIgnored = "Keys are ignored until it is large enough.";
const std::string kDemoHint = "Type KORVANTA to start the kit, EXIT to leave.";
const std::string kKeyWaitTitle = "KORVANTA - press a key to go on";

bool shows(const PaneRows& rows, const std::string& text) {
  for (const auto& row : rows) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

bool shows_drive_prompt(const PaneRows& rows) { return row_is(rows, 7, framed(kDrivePrompt, 3)); }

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

  // Runs `program` (with its arguments, shell-quoted) in the diskette
  // folder with a clean environment plus `variables`; the pane stays
  // once it has ended, so its last screen can be read.
  void start(const std::string& program, const std::string& variables, int columns = 80, int rows = 25) {
    pane_.reset();
    std::ofstream(folder_.path() + "/run.sh")
        << "cd '" << diskette() << "' || exit 1\n"
        << "timeout --foreground " << kLongestRunSeconds << " env -i PATH=\"$PATH\" TERM=\"$TERM\" LANG=C.UTF-8"
        << " HOME='" << folder_.path() << "' KORVANTA_PREFIX='" << prefix() << "' " << variables << " "
        << program << "\n"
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
std::string interpreter() { return "'" + (fs::path(KORVANTA_INSTALLER_PROGRAM).parent_path() / "korvanta-command").string() + "'"; }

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
  EXPECT_FALSE(shows(rows, "Installation f\xC3\xBCr C:\\KORVANTA")) << screen_text(rows);   // "für"
  // Keys count again at full size: ESC ends the installation.
  ASSERT_TRUE(pane_->send_keys({"Escape"}));
  await([](const PaneRows& shown) { return row_is(shown, 24, kPressAnyKeyRow); }, seconds(20), "end screen");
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
}

}  // namespace
}  // namespace korvanta::e2e
