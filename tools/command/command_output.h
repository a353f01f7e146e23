// Where the interpreter's words go: a command's report to the screen or to
// where its redirection sends it ("> NUL", "> FILE", ">> FILE"); its error
// messages always to the screen, as DOS's COPY says "Datei nicht gefunden"
// on the screen even with "> NUL".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/dos_state.h"
#include "platform/machine/machine.h"

namespace korvanta {

class CommandOutput {
 public:
  virtual ~CommandOutput() = default;
  // Code page 437 bytes as DOS's console output takes them (CR, LF, BS).
  virtual void write(std::string_view bytes) = 0;
  // The text and a carriage return with a line feed.
  void line(std::string_view text);
};

// The screen at the BIOS cursor, through DOS's teletype; a tab advances to
// the next column that is a multiple of 8, as DOS's console does.
class ScreenOutput : public CommandOutput {
 public:
  explicit ScreenOutput(Machine& machine) : machine_(machine) {}
  void write(std::string_view bytes) override;

 private:
  Machine& machine_;
};

// NUL: swallows everything.
class NulOutput : public CommandOutput {
 public:
  void write(std::string_view) override {}
};

// A DOS file opened for a redirection; closes it when done. A write that
// fails (a full disk) stops the file growing, as DOS's does.
class FileOutput : public CommandOutput {
 public:
  FileOutput(DosState& dos, uint16_t handle) : dos_(dos), handle_(handle) {}
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  void write(std::string_view bytes) override;

 private:
  DosState& dos_;
  uint16_t handle_;
};

// Opens where `target` (a DOS name, a device name included) sends the
// report: `screen` for CON, a NulOutput for NUL, else a DOS file, created
// or, with `append`, opened at its end (created when missing). Returns 0 or
// the DOS code of the failure, with `output` left empty: a serial port or a
// printer the machine lacks (AUX, COM1-4, PRN, LPT1-3) is not ready (83,
// critical error 2), as a COPY to it finds it.
uint16_t open_redirection(Machine& machine, DosState& dos, std::string_view target, bool append,
                          std::unique_ptr<CommandOutput>& output);

}  // namespace korvanta
