// What the installer keeps from one step to the next: its program-wide
// variables, read and written by every step of the sequence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

// Joined to the target drive letter it names the installation folder.
inline constexpr std::string_view kInstallationSuffix = ":\\KORVANTA";

// The one file number the installer opens files under.
inline constexpr int kInstallerFileNumber = 1;

struct InstallerState {
  // Empty until the user chooses; then one of "C", "D", "E", "F".
  std::string target_drive_letter;
  // The source file under verification, for the trap's file messages.
  std::string current_file;
  // The letter's code minus 64 (C = 3) while the free space is asked for;
  // one less (C = 2) once the target drive is made current at the end.
  int32_t drive_number = 0;
  // Free bytes on the target drive.
  double free_bytes = 0;
  // DOS reported the current drive invalid at start-up (sectors per
  // cluster FFh); kept across restarts.
  bool invalid_source_drive = false;
  // The Ctrl-C (23h) and Ctrl-Break (1Bh) vectors found at start-up.
  Machine::FarPointer saved_ctrl_c{};
  Machine::FarPointer saved_ctrl_break{};
  // What the clear operations write from column 2: 78 blanks, made at the
  // restart point.
  std::string blank_line;
  // Restarts the trap made for errors it does not name since the last key
  // wait began; bounds an error that recurs before the user is ever asked.
  int restarts_without_key_wait = 0;

  std::string installation_folder() const { return target_drive_letter + std::string(kInstallationSuffix); }
};

}  // namespace korvanta
