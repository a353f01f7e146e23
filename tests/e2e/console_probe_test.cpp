// The console probe run headless: its screens, the fatal line of an
// untrapped error, the key script's end and a bad key name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/e2e/program_run.h"

namespace korvanta::e2e {
namespace {

// What the probe writes, as the transcript shows it in UTF-8.
const std::string kTitle =
    "Pr\xC3\xBC"
    "fprogramm f\xC3\xBC"
    "r die Konsole";                             // ü
const std::string kDoubleLine = "\xE2\x95\x90";  // ═

// `text` at column `column` of an otherwise blank row of 80.
std::string row_with(const std::string& text, std::size_t column = 1) {
  std::string row = std::string(column - 1, ' ') + text;
  return row + std::string(80 - utf8_length(row), ' ');
}

std::vector<std::string> waiting_screen(const std::string& command_text = "") {
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[0] = row_with(kTitle);
  rows[1] = row_with("[" + command_text + "]");
  rows[11] = row_with(kPausePrompt, 30);
  rows[24] = repeated(kDoubleLine, 80);
  return rows;
}

ProgramRun run_probe(std::string keys, std::vector<std::string> arguments = {},
                     std::vector<std::pair<std::string, std::string>> environment = {}) {
  return run_program({KORVANTA_CONSOLE_PROBE, std::move(arguments), std::move(keys), std::move(environment)});
}

// The fatal line of an untrapped error 53: "Error", the number as
// write_number writes it, " an Stelle :" and the place as a number.
const std::regex kFatalLine("Error 53  an Stelle : [0-9]+ ( *)");

struct KeyCase {
  std::string keys;
  std::string shown;
};

TEST(ConsoleProbe, ShowsTheKeyAndEndsInTheFatalLine) {
  const KeyCase kCases[] = {
      {"x", "Taste:x"},
      {"F1", "Taste: 59 "},           // character 0, scan code 59
      {"C-x", "Taste:\xE2\x86\x91"},  // character 18h, shown as ↑
      {"  M-x\n", "Taste: 45 "},      // Alt+X: character 0, scan code 45
  };
  for (const auto& item : kCases) {
    SCOPED_TRACE(item.keys);
    ProgramRun run = run_probe(item.keys);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.err, "");
    auto points = transcript_points(run.out);
    ASSERT_EQ(points.size(), 2u) << run.out;
    EXPECT_EQ(points[0].head, "=== 0001 key ===");
    expect_rows(points[0].lines, waiting_screen());

    EXPECT_EQ(points[1].head, "=== 0002 end ===");
    ASSERT_EQ(points[1].lines.size(), 25u);
    EXPECT_TRUE(std::regex_match(points[1].lines[14], kFatalLine)) << points[1].lines[14];
    auto ended = waiting_screen();
    ended[13] = row_with(item.shown, 30);
    ended[14] = points[1].lines[14];
    expect_rows(points[1].lines, ended);
  }
}

TEST(ConsoleProbe, TheProgramFindsItsCommandText) {
  // Leading blanks are not part of the command text.
  ProgramRun run = run_probe("q", {"  /M10:20"});
  EXPECT_EQ(run.exit_status, 0);
  auto points = transcript_points(run.out);
  ASSERT_FALSE(points.empty());
  expect_rows(points[0].lines, waiting_screen("/M10:20"));
}

TEST(ConsoleProbe, TheDumpHoldsTheRowsAndTheColours) {
  TempFolder dump;
  ProgramRun run = run_probe("x", {}, {{"KORVANTA_DUMP", dump.path()}});
  EXPECT_EQ(run.exit_status, 0);
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 2u);

  std::ifstream rows_file(dump.path() + "/0002.txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(rows_file, line);) rows.push_back(line);
  EXPECT_EQ(rows, points[1].lines);

  std::ifstream attributes_file(dump.path() + "/0002.attr");
  std::vector<std::string> attributes;
  for (std::string line; std::getline(attributes_file, line);) attributes.push_back(line);
  ASSERT_EQ(attributes.size(), 25u);
  // 14 on 1 (1Eh) everywhere the probe wrote or cleared; the fatal line's
  // own cells in 7 on 0 (07h).
  EXPECT_EQ(attributes[0], repeated("1E", 80));
  EXPECT_EQ(attributes[24], repeated("1E", 80));
  std::smatch match;
  ASSERT_TRUE(std::regex_match(points[1].lines[14], match, kFatalLine));
  auto fatal_cells = static_cast<int>(80 - match[1].length());
  EXPECT_EQ(attributes[14], repeated("07", fatal_cells) + repeated("1E", 80 - fatal_cells));
}

TEST(ConsoleProbe, KeysThatRunOutEndTheRunWithStatusThree) {
  ProgramRun run = run_probe(" \n");
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("key"), std::string::npos) << run.err;
  // The last point shows where the program waited.
  auto points = transcript_points(run.out);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].head, "=== 0001 end ===");
  expect_rows(points[0].lines, waiting_screen());
}

// "Entr" is no key name and is typed as its letters; a word with a
// character no key types ("Grüß") ends the run.
TEST(ConsoleProbe, AWordNoKeyTypesEndsTheRunWithStatusTwo) {
  ProgramRun run = run_probe("Gr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("Gr\xC3\xBC\xC3\x9F"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace korvanta::e2e

namespace korvanta::e2e {
namespace {

// A machine the program cannot start on: the message alone on the screen,
// written where the cursor stood, again on stderr, and exit status 0.
TEST(ConsoleProbe, StartUpFailuresShowTheirMessageAndRunNoStep) {
  struct StartCase {
    std::string machine;
    std::string message;
  };
  const StartCase kCases[] = {
      {"dos=1.10", "Ben\xC3\xB6tigt DOS #2.XX/3.XX"},                   // ö
      {"memory=16", "Programm zu gro\xC3\x9F f\xC3\xBCr RAM Bereich"},  // ß, ü
  };
  for (const auto& item : kCases) {
    SCOPED_TRACE(item.machine);
    ProgramRun run = run_program({KORVANTA_CONSOLE_PROBE, {}, "x", {{"KORVANTA_MACHINE", item.machine}}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.err.find(item.message), std::string::npos) << run.err;
    auto points = transcript_points(run.out);
    ASSERT_EQ(points.size(), 1u) << run.out;
    EXPECT_EQ(points[0].head, "=== 0001 end ===");
    ASSERT_EQ(points[0].lines.size(), 25u);
    EXPECT_EQ(points[0].lines[0], item.message + std::string(80 - utf8_length(item.message), ' '));
    for (std::size_t row = 1; row < 25; ++row) EXPECT_EQ(points[0].lines[row], std::string(80, ' '));
  }
}

}  // namespace
}  // namespace korvanta::e2e
