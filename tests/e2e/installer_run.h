// The installer's runs for the end-to-end tests: a source set made in a
// temporary folder (the built starter as KORVANTA.EXE, the other sixteen
// files of the sizes and texts the installer checks), the installer started
// in it as on a diskette, drive C: under a prefix of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

namespace korvanta::e2e {

struct SourceFile {
  std::string name;
  bool into_root;  // the batch file goes into the target's root
};

// The seventeen files in the installer's order of verification.
const std::vector<SourceFile>& source_files();

class InstallerSite {
 public:
  // Writes the whole source set.
  InstallerSite();

  std::string source() const { return folder_.path() + "/source"; }
  std::string prefix() const { return folder_.path() + "/prefix"; }
  std::string drive_c() const { return prefix() + "/drive_c"; }
  std::string folder() const { return folder_.path(); }

  // Runs the installer in the source folder with `keys` on stdin and the
  // prefix's drive C:, plus `environment`.
  ProgramRun run(const std::string& keys, std::vector<std::pair<std::string, std::string>> environment = {}) const;

 private:
  TempFolder folder_;
};

// The rows of the transcript's last point.
std::vector<std::string> last_rows(const ProgramRun& run);

// Rows as the transcript shows them, in UTF-8.
// A side row of a box (║ at columns 1 and 80) with `text` from `column`.
std::string framed(const std::string& text, int column);
extern const std::string kFrameTop, kFrameSide, kFrameSeparator, kFrameBottom, kFrameJunction;
// The end screen's band on row 24.
extern const std::string kPressAnyKeyRow;
// The installer's prompts and dialog lines as the transcript shows them.
extern const std::string kDrivePrompt, kEscPrompt, kHint, kDriveNotFound, kInstallationForC, kFolderExists,
    kDiskettePrompt;
// The end screen's success band on row 10.
extern const std::string kSuccessBand;
// A dialog row: `text`, padded to 50 characters, then "[ESC] = Programmabbruch", from column 3.
std::string with_esc_prompt(const std::string& text);

}  // namespace korvanta::e2e
