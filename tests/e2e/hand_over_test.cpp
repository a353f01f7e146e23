// The hand-over run headless: a program fills the hand-over block and the
// screen, opens a file and hands over; the demo main module shows the block
// on its framed screen, a test module finds the file still open, and the
// refusals reach the program's trap (or, for 258, the fatal line), each
// with one line on stderr that names the file and what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/bios/bios_layout.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/kit_programs.h"
#include "platform/machine/machine.h"
#include "tests/e2e/program_run.h"
#include "tests/support/test_machine.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

// What the programs write, as the transcript shows it (UTF-8).
const std::string kProbeTitle =
    "\xC3\x9C"
    "bergabe-Pr\xC3\xBC"
    "fung";                                      // Ü, ü
const std::string kDoubleBar = "\xE2\x95\x90";   // ═
const std::string kDoubleSide = "\xE2\x95\x91";  // ║
const std::string kFrameTitle =
    " \xC3\x9C"
    "bergabe an das Hauptmodul ";  // Ü
const std::string kHeading =
    "\xC3\x9C"
    "bergabeblock des Starters:";                     // Ü
const std::string kDataLine = "Hallo aus DATEN.TXT";  // the program reads "Hallo " of it

// A screen as 25 rows of 80 characters, each a UTF-8 string.
using Screen = std::vector<std::vector<std::string>>;

Screen blank_screen() { return Screen(25, std::vector<std::string>(80, " ")); }

// `text` written from row `row`, column `column` (both from 1).
void put(Screen& screen, int row, int column, const std::string& text) {
  auto cell = screen[static_cast<size_t>(row - 1)].begin() + (column - 1);
  for (size_t i = 0; i < text.size(); ++cell) {
    size_t length = 1;
    while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    *cell = text.substr(i, length);
    i += length;
  }
}

std::vector<std::string> rows_of(const Screen& screen) {
  std::vector<std::string> rows;
  for (const auto& cells : screen) {
    std::string row;
    for (const auto& cell : cells) row += cell;
    rows.push_back(row);
  }
  return rows;
}

// The screen the handing program leaves: title, command text, a double line.
Screen probe_screen(const std::string& command_text) {
  Screen screen = blank_screen();
  put(screen, 1, 1, kProbeTitle);
  put(screen, 3, 1, "[" + command_text + "]");
  put(screen, 25, 1, repeated(kDoubleBar, 80));
  return screen;
}

int signed_word(uint16_t value) { return static_cast<int16_t>(value); }

// The demo main module's screen: a double frame from row 3 to 22 and
// column 16 to 65, the ten fields as the block holds them.
Screen block_screen() {
  Screen rows = blank_screen();
  put(rows, 3, 16, "\xE2\x95\x94" + repeated(kDoubleBar, 48) + "\xE2\x95\x97");  // ╔ ╗
  for (int row = 4; row <= 21; ++row) put(rows, row, 16, kDoubleSide + std::string(48, ' ') + kDoubleSide);
  put(rows, 18, 16, "\xE2\x95\x9F" + repeated("\xE2\x94\x80", 48) + "\xE2\x95\xA2");  // ╟ ─ ╢
  put(rows, 22, 16, "\xE2\x95\x9A" + repeated(kDoubleBar, 48) + "\xE2\x95\x9D");      // ╚ ╝
  put(rows, 3, 27, kFrameTitle);
  put(rows, 5, 19, kHeading);
  const std::vector<std::string> fields = {
      "mFirst = 10",
      "mSecond = 20",
      "mGiven = 0",
      "mDefaulted = 1",
      "oldCtrlCSegment = " + std::to_string(signed_word(kDosCtrlC.segment)),
      "oldCtrlCOffset = " + std::to_string(signed_word(kDosCtrlC.offset)),
      "oldCtrlBreakSegment = " + std::to_string(signed_word(kDosCtrlBreak.segment)),
      "oldCtrlBreakOffset = " + std::to_string(signed_word(kDosCtrlBreak.offset)),
      "oldPrintScreenSegment = -4096",  // F000h
      "oldPrintScreenOffset = " + std::to_string(signed_word(kBiosPrintScreen.offset)),
  };
  for (size_t i = 0; i < fields.size(); ++i) put(rows, 7 + static_cast<int>(i), 22, fields[i]);
  put(rows, 20, 29, kPausePrompt);
  return rows;
}

void expect_screen(const std::vector<std::string>& actual, const Screen& screen) {
  const std::vector<std::string> expected = rows_of(screen);
  ASSERT_EQ(actual.size(), 25u);
  for (size_t row = 0; row < 25; ++row) EXPECT_EQ(actual[row], expected[row]) << "row " << row + 1;
}

// A diskette A: holding the modules and DATEN.TXT; the kit's own folder
// beside it.
class HandOverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_a_ = fs::path(prefix_.path()) / "diskette";
    fs::create_directories(drive_a_);
    fs::copy_file(KORVANTA_DEMO_MODULE, drive_a_ / "KORVANTA.OVL");
    fs::copy_file(KORVANTA_TEST_MODULE, drive_a_ / "HANDTEST.OVL");
    std::ofstream(drive_a_ / "DATEN.TXT", std::ios::binary) << kDataLine << "\r\nzweite Zeile\r\n";
  }

  ProgramRun run(std::vector<std::string> arguments, std::string keys, std::string machine = "") {
    std::vector<std::pair<std::string, std::string>> environment = {{"KORVANTA_PREFIX", prefix_.path()},
                                                                    {"KORVANTA_DRIVE_A", drive_a_.string()}};
    if (!machine.empty()) environment.emplace_back("KORVANTA_MACHINE", machine);
    return run_program({KORVANTA_HAND_OVER_PROBE, std::move(arguments), std::move(keys), environment});
  }

  TempFolder prefix_;
  fs::path drive_a_;
};

TEST_F(HandOverRun, TheDemoModuleKeepsTheScreenThenShowsTheBlock) {
  ProgramRun result = run({"KORVANTA.OVL"}, "Enter Enter");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  auto points = transcript_points(result.out);
  ASSERT_EQ(points.size(), 3u) << result.out;
  EXPECT_EQ(points[0].head, "=== 0001 key ===");
  expect_screen(points[0].lines, probe_screen("KORVANTA.OVL"));
  EXPECT_EQ(points[1].head, "=== 0002 key ===");
  expect_screen(points[1].lines, block_screen());
  // After its second key the module clears the screen before it ends, so
  // whatever comes next (the prompt) starts on a blank screen.
  EXPECT_EQ(points[2].head, "=== 0003 end ===");
  expect_screen(points[2].lines, blank_screen());
}

TEST_F(HandOverRun, AGraphicsScreenStaysUntilTheFirstKey) {
  ProgramRun result = run({"KORVANTA.OVL", "/G"}, "Enter Enter");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  auto points = transcript_points(result.out);
  ASSERT_EQ(points.size(), 3u) << result.out;
  ASSERT_EQ(points[0].lines.size(), 1u);
  EXPECT_EQ(points[0].lines[0], kGraphicsLine);
  expect_screen(points[1].lines, block_screen());
}

TEST_F(HandOverRun, TheModuleFindsTheCommandLineTheOpenFileAndTheProcess) {
  ProgramRun result = run({"HANDTEST.OVL", "/X"}, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, "");
  auto points = transcript_points(result.out);
  ASSERT_EQ(points.size(), 1u) << result.out;
  EXPECT_EQ(points[0].head, "=== 0001 end ===");
  Screen expected = probe_screen("HANDTEST.OVL /X");
  put(expected, 20, 1, "Modul: [HANDTEST.OVL /X]");
  put(expected, 21, 1, "Datei 1: aus DATEN.TXT");
  put(expected, 22, 1, "Prozess: derselbe");
  expect_screen(points[0].lines, expected);
}

struct RefusalCase {
  const char* what;
  std::string module_name;
  std::string machine;
  std::string shown;      // the start of a row of the end point
  std::string host_line;  // on stderr: the file refused and why; none for a missing file
};

TEST_F(HandOverRun, ARefusedModuleReachesTheTrapAndNotEnoughMemoryIsFatal) {
  std::ofstream(drive_a_ / "KAPUTT.OVL", std::ios::binary) << "KORVMOD kein Modul";
  const RefusalCase kCases[] = {
      {"missing file", "FEHLT.OVL", "", "Fehler 53", ""},
      {"no module", "KAPUTT.OVL", "", "Fehler 206",
       "cannot hand over to A:\\KAPUTT.OVL: it is not a program module (it does not begin with a module header)"},
      {"the data file is no module either", "DATEN.TXT", "", "Fehler 206",
       "cannot hand over to A:\\DATEN.TXT: it is not a program module (it does not begin with a module header)"},
      // The demo module needs 400000 bytes; 384 KiB leave 339968 free.
      {"too little memory", "KORVANTA.OVL", "memory=384", "Error 258 ",
       "cannot hand over to A:\\KORVANTA.OVL: it needs 400000 bytes of memory; 339968 are free"},
  };
  for (const RefusalCase& item : kCases) {
    SCOPED_TRACE(item.what);
    ProgramRun result = run({item.module_name}, "", item.machine);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, item.host_line.empty() ? "" : "hand_over_probe: " + item.host_line + "\n");
    auto points = transcript_points(result.out);
    ASSERT_EQ(points.size(), 1u) << result.out;
    bool found = false;
    for (const std::string& line : points[0].lines) found = found || line.starts_with(item.shown);
    EXPECT_TRUE(found) << item.shown << "\n" << result.out;
  }
}

// The break vectors after the program and its module have ended, seen in a
// machine this test makes and the program joins.
struct VectorCase {
  const char* module_name;
  bool restored;  // the demo main module puts them back; the test module does not
};

TEST_F(HandOverRun, TheDemoModulePutsTheBreakVectorsBackFromTheBlock) {
  for (const VectorCase& item : {VectorCase{"KORVANTA.OVL", true}, VectorCase{"HANDTEST.OVL", false}}) {
    SCOPED_TRACE(item.module_name);
    std::unique_ptr<Machine> machine = make_test_machine();
    map_drive_folder(machine->state().dos, kDriveA, drive_a_.string());
    machine->state().dos.current_drive = kDriveA;
    // The probe is a kit program that joins the machine this test made.
    pass_to_exec(machine->descriptor());

    ProgramRun result = run_program(
        {KORVANTA_HAND_OVER_PROBE,
         {item.module_name},
         "Enter Enter",
         {{"KORVANTA_PREFIX", prefix_.path()}, {kMachineFdVariable, std::to_string(machine->descriptor())}}});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    struct Expected {
      uint8_t vector;
      Machine::FarPointer before;
    };
    for (const Expected& expected : {Expected{kVectorCtrlC, kDosCtrlC}, Expected{kVectorCtrlBreak, kDosCtrlBreak},
                                     Expected{kVectorPrintScreen, kBiosPrintScreen}}) {
      const Machine::FarPointer now = machine->vector(expected.vector);
      const bool back = now.segment == expected.before.segment && now.offset == expected.before.offset;
      EXPECT_EQ(back, item.restored) << "vector " << int{expected.vector} << " is " << now.segment << ":" << now.offset;
    }
  }
}

}  // namespace
}  // namespace korvanta::e2e
