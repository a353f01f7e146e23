// The starter run headless from its installation folder C:\KORVANTA: the
// error screens, the fatal line of a memory shortage, and the whole way to
// the demo main module.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// The box characters and umlauts as the transcript shows them (UTF-8).
const std::string kTopLeft = "\xE2\x94\x8C";      // ┌
const std::string kTopRight = "\xE2\x94\x90";     // ┐
const std::string kHorizontal = "\xE2\x94\x80";   // ─
const std::string kVertical = "\xE2\x94\x82";     // │
const std::string kTeeLeft = "\xE2\x94\x9C";      // ├
const std::string kTeeRight = "\xE2\x94\xA4";     // ┤
const std::string kBottomLeft = "\xE2\x94\x94";   // └
const std::string kBottomRight = "\xE2\x94\x98";  // ┘
const std::string kReturnPrompt =
    "Dr\xC3\xBC"
    "cken Sie eine beliebige Taste f\xC3\xBC"
    "r die R\xC3\xBC"
    "ckkehr zum DOS !";

// A box row: the side characters around 78 blanks, `text` from `column`.
std::string inner_row(const std::string& text, int column) {
  const int after = 78 - (column - 2) - static_cast<int>(utf8_length(text));
  return kVertical + std::string(static_cast<size_t>(column - 2), ' ') + text +
         std::string(static_cast<size_t>(after), ' ') + kVertical;
}

std::vector<std::string> error_screen(const std::string& message, int column) {
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[10] = kTopLeft + repeated(kHorizontal, 78) + kTopRight;
  rows[11] = inner_row(message, column);
  rows[12] = kTeeLeft + repeated(kHorizontal, 78) + kTeeRight;
  rows[13] = inner_row(kReturnPrompt, 12);
  rows[14] = kBottomLeft + repeated(kHorizontal, 78) + kBottomRight;
  return rows;
}

// The kit's own folder with the sample distribution installed as
// C:\KORVANTA, the way the installer leaves it.
class StarterRun : public ::testing::Test {
 protected:
  void SetUp() override {
    install_folder_ = prefix_.path() + "/drive_c/KORVANTA";
    fs::create_directories(install_folder_);
    for (const auto& entry : fs::directory_iterator(KORVANTA_DIST_FOLDER)) {
      if (entry.path().filename() != "KORVANTA.BAT")
        fs::copy_file(entry.path(), install_folder_ / entry.path().filename());
    }
  }

  // Runs the starter in the installation folder with `arguments`.
  ProgramRun run_starter(const std::string& keys, std::vector<std::string> arguments = {},
                         std::vector<std::pair<std::string, std::string>> environment = {}) {
    environment.emplace_back("KORVANTA_PREFIX", prefix_.path());
    return run_program({KORVANTA_STARTER_PROGRAM, std::move(arguments), keys, environment}, install_folder_.string());
  }

  // An error run: the screen stands while the starter waits for the key and
  // still at the end; exit code 0.
  void expect_error_screen(const ProgramRun& run, const std::string& message, int column) {
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const auto points = transcript_points(run.out);
    ASSERT_EQ(points.size(), 2u) << run.out;
    EXPECT_EQ(points[0].head, "=== 0001 key ===");
    expect_rows(points[0].lines, error_screen(message, column));
    EXPECT_EQ(points[1].head, "=== 0002 end ===");
    expect_rows(points[1].lines, error_screen(message, column));
  }

  void write_host_file(const std::string& name, const std::string& content) {
    std::ofstream(install_folder_ / name, std::ios::binary) << content;
  }

  TempFolder prefix_;
  fs::path install_folder_;
};

TEST_F(StarterRun, NoMouseDriver) {
  expect_error_screen(run_starter("x", {}, {{"KORVANTA_MACHINE", "mouse=no"}}), " Maustreiber nicht gefunden ! ", 25);
}

TEST_F(StarterRun, AnEgaIsNoVga) {
  expect_error_screen(run_starter("Enter", {}, {{"KORVANTA_MACHINE", "adapter=ega"}}),
                      " Keine VGA-Bildschirmkarte gefunden ! ", 21);
}

TEST_F(StarterRun, WithTheVSwitchAnEgaFailsAtTheGraphicsMode) {
  expect_error_screen(run_starter("F1", {"/v"}, {{"KORVANTA_MACHINE", "adapter=ega"}}),
                      " Keine VGA-Bildschirmkarte gefunden ! ", 21);
}

TEST_F(StarterRun, BadMNumbers) {
  expect_error_screen(run_starter("Escape", {"/M0:5"}), " Falsche Eingabeparameter ! ", 26);
}

// Held as a signed 32-bit integer, a number beyond it fails the conversion
// (error 6), which the error screen names as an unspecified error.
TEST_F(StarterRun, AnMNumberBeyondThirtyTwoBitsFailsItsConversion) {
  expect_error_screen(run_starter("Escape", {"/M99999999999:5"}), " Nicht weiter spezifizierter Fehler ! ", 21);
}

TEST_F(StarterRun, AMissingFileIsNamed) {
  fs::remove(install_folder_ / "KORVANTA.DAT");
  expect_error_screen(run_starter("Space"), " Datei KORVANTA.DAT nicht gefunden ! ", 21);
}

TEST_F(StarterRun, AFileOfTheWrongSizeIsDamaged) {
  write_host_file("BESTELL.TXT", "zu kurz");
  expect_error_screen(run_starter("q"),
                      " Datei BESTELL.TXT ist besch\xC3\xA4"
                      "digt ! ",
                      22);
}

TEST_F(StarterRun, TheBoxIsYellowOnBlueAndTheRestBlack) {
  TempFolder dump;
  ProgramRun run = run_starter("x", {"/M40000:5"}, {{"KORVANTA_DUMP", dump.path()}});
  EXPECT_EQ(run.exit_status, 0);
  std::ifstream attributes_file(dump.path() + "/0001.attr");
  std::vector<std::string> attributes;
  for (std::string line; std::getline(attributes_file, line);) attributes.push_back(line);
  ASSERT_EQ(attributes.size(), 25u);
  for (std::size_t row = 0; row < 25; ++row) {
    const bool boxed = row >= 10 && row <= 14;
    EXPECT_EQ(attributes[row], repeated(boxed ? "1E" : "07", 80)) << "row " << row + 1;
  }
}

TEST_F(StarterRun, TooLittleMemoryForTheTablesEndsInTheFatalLine) {
  ProgramRun run = run_starter("", {}, {{"KORVANTA_MACHINE", "memory=128"}});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  const auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 1u) << run.out;
  EXPECT_EQ(points[0].head, "=== 0001 end ===");
  ASSERT_EQ(points[0].lines.size(), 25u);
  // No key is waited for; "Error", 7 as write_number writes it, and the
  // place of the failing step, 0 in the starter.
  const std::string fatal = "Error 7  an Stelle : 0 ";
  EXPECT_EQ(points[0].lines[1], fatal + std::string(80 - fatal.size(), ' '));
}

struct RefusedModuleCase {
  const char* what;
  std::function<void(std::string& module)> damage;  // applied to the delivered KORVANTA.OVL
  std::string reason;                               // what the host line says is wrong
};

// A KORVANTA.OVL of the right size that the hand-over refuses: after the
// pictures the error screen stands as for any error the table lacks, and
// the host is told in one line which file it was and what is wrong with it.
TEST_F(StarterRun, AMainModuleTheHandOverRefusesEndsOnTheErrorScreen) {
  const RefusedModuleCase kCases[] = {
      {"no program module", [](std::string& module) { module.assign(module.size(), 'x'); },
       "it is not a program module (it does not begin with a module header)"},
      {"zeros, as a copy cut short leaves them", [](std::string& module) { module.assign(module.size(), '\0'); },
       "it is not a program module (it does not begin with a module header)"},
      {"a damaged packed program", [](std::string& module) { module.replace(4000, 64, std::string(64, '\x5A')); },
       "its program image is damaged"},
      {"another format version", [](std::string& module) { module[8] = 2; },
       "it is a program module of format version 2; this kit reads version 1"},
  };
  const std::string delivered = read_host_file((install_folder_ / "KORVANTA.OVL").string());
  ASSERT_EQ(delivered.size(), 117993u);
  for (const RefusedModuleCase& item : kCases) {
    SCOPED_TRACE(item.what);
    std::string module = delivered;
    item.damage(module);
    write_host_file("KORVANTA.OVL", module);
    ProgramRun run = run_starter("Enter");
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "korvanta: cannot hand over to C:\\KORVANTA\\KORVANTA.OVL: " + item.reason + "\n");
    const auto points = transcript_points(run.out);
    ASSERT_EQ(points.size(), 4u) << run.out;
    EXPECT_EQ(points[0].head, "=== 0001 pause ===");
    EXPECT_EQ(points[1].head, "=== 0002 pause ===");
    EXPECT_EQ(points[2].head, "=== 0003 key ===");
    // Back in the text mode for the box.
    expect_rows(points[2].lines, error_screen(" Nicht weiter spezifizierter Fehler ! ", 21));
    EXPECT_EQ(points[3].head, "=== 0004 end ===");
  }
}

TEST_F(StarterRun, AGoodInstallationShowsThePicturesAndHandsOver) {
  if (!fs::exists(install_folder_ / "KORVANTA.OVL")) GTEST_SKIP() << "this build has no demo main module";
  ProgramRun run = run_starter("x y", {"/M3:4"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto points = transcript_points(run.out);
  // The two holds of 10 and 5 seconds, in the graphics mode; then the main
  // module waits for its key with the second picture still shown, and for
  // another on its block screen.
  ASSERT_GE(points.size(), 5u) << run.out;
  EXPECT_EQ(points[0].head, "=== 0001 pause ===");
  EXPECT_EQ(points[1].head, "=== 0002 pause ===");
  EXPECT_EQ(points[2].head, "=== 0003 key ===");
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(points[i].lines.empty());
    EXPECT_EQ(points[i].lines[0], kGraphicsLine) << points[i].head;
  }
  // The module found the block as the starter filled it.
  std::string module_screen;
  EXPECT_EQ(points[3].head, "=== 0004 key ===");
  for (const auto& line : points[3].lines) module_screen += line + "\n";
  for (const char* field :
       {"mFirst = 3", "mSecond = 4", "mGiven = 1", "mDefaulted = 0", "oldPrintScreenSegment = -4096"}) {
    EXPECT_NE(module_screen.find(field), std::string::npos) << field << "\n" << module_screen;
  }
}

}  // namespace
}  // namespace korvanta::e2e
