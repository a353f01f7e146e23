/*
 * Runs a program as a child with a filtered environment and returns its status and output; the
 * other functions take that output apart and check it. A run goes from child_environment through
 * ChildProgram into a ProgramRun, whose text transcript_points splits into heads and lines.
 * expect_rows then compares one point's lines, measuring their width with utf8_length.
 */
#include "tests/e2e/program_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "tests/support/child_program.h"

extern char** environ;

namespace korvanta::e2e {
namespace {

constexpr std::chrono::seconds kLongestRun{120};

// The parent's environment without the kit's variables, then `extra` on top.
ChildEnvironment child_environment(const std::vector<std::pair<std::string, std::string>>& extra) {
  ChildEnvironment result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    if (variable.starts_with("KORVANTA_")) continue;
    const size_t equals = variable.find('=');
    if (equals == std::string_view::npos) continue;
    // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
    result.emplace(variable.substr(0, equals), variable.substr(equals + 1));
  }
  for (const auto& [name, value] : extra) result[name] = value;
  return result;
}

}  // namespace

ProgramRun run_program(const ProgramStart& start, const std::string& folder) {
  TempFolder files;
  ChildEnvironment environment = child_environment(start.environment);
  // A run never touches the user's own prefix: without one of its own it
  // gets a fresh folder that goes with the run.
  environment.try_emplace("KORVANTA_PREFIX", files.path() + "/prefix");
  std::vector<std::string> argv = start.arguments;
  argv.insert(argv.begin(), start.program);
  // The child uses the folder that files owns; files is declared first and so outlives the child
  // object.
  ChildProgram child(files.path());
  child.start(argv, environment, folder, start.keys);
  const ChildEnd ended = child.wait_for_end(kLongestRun);
  return {ended.status, ended.transcript, ended.err};
}

const std::string kGraphicsLine = "(graphics mode 12h: 640x480 in 16 colours)";

std::vector<TranscriptPoint> transcript_points(const std::string& out) {
  std::vector<TranscriptPoint> points;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("=== ")) {
      points.push_back({line, {}});
    } else if (!points.empty()) {
      points.back().lines.push_back(line);
    }
  }
  return points;
}

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

std::size_t utf8_length(const std::string& line) {
  std::size_t length = 0;
  // Continuation bytes have the form 10xxxxxx and add nothing: in ü, C3 BC, the C3 masks to C0 and
  // counts 1, the BC masks to 80 and counts 0.
  for (char byte : line) length += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return length;
}

void expect_rows(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // Returns before the indexing below when rows are missing; expected gets no such check, so
  // callers must pass at least 25 rows.
  ASSERT_EQ(actual.size(), 25u);
  for (std::size_t row = 0; row < 25; ++row) {
    EXPECT_EQ(utf8_length(actual[row]), 80u) << "row " << row + 1;
    EXPECT_EQ(actual[row], expected[row]) << "row " << row + 1;
  }
}

// The literal is split after BC because the c that follows is a hex digit and would otherwise be
// read into the escape.
const std::string kPausePrompt =
    "Bitte eine Taste dr\xC3\xBC"
    "cken";  // ü

}  // namespace korvanta::e2e
