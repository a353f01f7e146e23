// How a command of the interpreter ended, as the exit status it gives the
// program that started the interpreter: 0 when it succeeded; for one that
// failed, DOS's extended error code of what it met (platform/
// dos_extended_error.h: 39 a full disk, 19 a write-protected disk, 21 a
// drive not ready, 5 access denied ...), or 1 when it met none (a file that
// is not there, a line it cannot read).
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.h"

namespace korvanta {

class CommandStatus {
 public:
  static constexpr CommandStatus success() { return CommandStatus(0); }
  static constexpr CommandStatus failure() { return CommandStatus(kFailed); }
  static CommandStatus disk_full();
  // The failure a DOS call reported with `code`; for 83 the critical error
  // DOS remembered. A file or path not found is 1: the session's programs
  // end with 2 and 3 when their settings or keys fail them, and the
  // program that ran the interpreter would take those for its own.
  static CommandStatus of_dos_code(const DosState& dos, uint16_t code);

  bool succeeded() const { return exit_status_ == 0; }
  int exit_status() const { return exit_status_; }

 private:
  static constexpr int kFailed = 1;
  explicit constexpr CommandStatus(int exit_status) : exit_status_(exit_status) {}
  int exit_status_;
};

}  // namespace korvanta
