// Runs a built program as a child process, the way a person's shell or a CI
// job would: a key script on stdin, stdout and stderr caught, a clean
// environment of KORVANTA_* variables. And reads the headless transcript.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace korvanta::e2e {

struct ProgramStart {
  std::string program;                                           // path of the executable
  std::vector<std::string> arguments;                            // argv[1..]
  std::string keys;                                              // the key script on stdin
  std::vector<std::pair<std::string, std::string>> environment;  // set on top
};

struct ProgramRun {
  int exit_status = -1;  // -1: killed or did not end
  std::string out;
  std::string err;
};

// Starts the program in `folder` (this process's when empty), waits for it
// (killing it after two minutes, so a test never hangs), and returns what
// it wrote.
ProgramRun run_program(const ProgramStart& start, const std::string& folder = {});

struct TranscriptPoint {
  std::string head;                // "=== 0001 key ==="
  std::vector<std::string> lines;  // the lines up to the next head
};

// Splits a transcript into its points; lines before the first head are lost.
std::vector<TranscriptPoint> transcript_points(const std::string& out);
// The one line a point shows in the graphics mode.
extern const std::string kGraphicsLine;

// `text` `times` over, for the rows of frames and bands.
std::string repeated(const std::string& text, int times);

// The number of characters (code points) of a UTF-8 line.
std::size_t utf8_length(const std::string& line);

// Checks a point's 25 rows of 80 characters against `expected`, row by row.
void expect_rows(const std::vector<std::string>& actual, const std::vector<std::string>& expected);

// "Bitte eine Taste drücken", the console's pause prompt.
extern const std::string kPausePrompt;

// The shared temporary folder, its path as text for children's
// environments and command lines.
class TempFolder : public korvanta::TempFolder {
 public:
  TempFolder() : korvanta::TempFolder("korvanta-e2e"), path_(string()) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace korvanta::e2e
