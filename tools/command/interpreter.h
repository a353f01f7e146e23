// The command interpreter of the emulated DOS: runs command lines given
// after /C, typed at the prompt, or read from batch files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_input.h"
#include "platform/machine/machine.h"
#include "platform/machine/process_context.h"
#include "tools/command/command_line.h"
#include "tools/command/command_output.h"
#include "tools/command/command_status.h"
#include "tools/command/program_start.h"

namespace korvanta {

// One per interpreter process. Neither the machine nor the key input is
// owned; both outlive it.
class Interpreter {
 public:
  Interpreter(Machine& machine, KeyInput& keys, ModuleSupport modules = {});

  // Runs one command line. Returns false once EXIT has asked the
  // interpreter to end (also from inside a batch file).
  bool run_line(std::string_view line);

  // The prompt ("C:\KORVANTA>"), a line from the keyboard, the command;
  // again until EXIT.
  void run_prompt();

  // The exit code DOS's ERRORLEVEL would show: 0 when the last command
  // succeeded; when it failed, what it met (tools/command/command_status.h:
  // DOS's extended error code, or 1); a program's own exit status.
  int exit_code() const { return exit_code_; }

 private:
  // What a batch file is running: its lines and its parameters %0-%9.
  struct Batch {
    std::vector<std::string> lines;
    std::vector<std::string> parameters;
  };

  bool run_parsed(const CommandLine& command, Batch* batch);
  CommandStatus run_internal(const CommandLine& command, CommandOutput& report);
  bool run_program(const CommandLine& command, Batch* batch);
  // Says on the screen and on stderr that a signal ended the program, with
  // the display back in the interpreter's mode `mode`.
  void report_stopped_program(const std::string& dos_path, int stop_signal, uint8_t mode);
  bool run_batch(Batch batch);
  // True when Ctrl-C or Ctrl-Break was pressed since the last look (the
  // frontend posted a break, or a Ctrl-C is the next key); the break key is
  // taken from the buffer.
  bool break_pending();
  // "Stapelverarbeitung abbrechen (J/N)?" until J or N: true for J.
  bool ask_end_of_batch();
  bool load_batch(const std::string& dos_path, std::string_view tail, Batch& batch);
  std::string prompt_text() const;
  std::string environment_value(std::string_view name) const;

  Machine& machine_;
  DosState& dos_;
  // The interpreter's own per-program state: COPY's pending copies among it.
  ProcessContext context_;
  KeyInput& keys_;
  ModuleSupport modules_;
  ScreenOutput screen_;
  bool echo_ = true;
  int exit_code_ = 0;
  // Set when a batch line names another batch file: DOS goes on with that
  // one and never comes back.
  bool chained_ = false;
  Batch next_batch_;
};

}  // namespace korvanta
