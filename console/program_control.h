// Error trapping and the two ends of a program's life. Every failure is an
// error number (console/error.h) thrown from the failing operation; run()
// catches it, records it with the location label of the failing step, and
// hands it to the program's one trap, or ends the program with the fatal
// line when no trap can take it.
//
// The hand-over to another program module builds on this class: its
// refusals (203-206, 7) are ordinary raised errors the trap takes, 258 is
// fatal by its number alone, and a successful hand-over replaces the process
// image without end_program, so files, console and vectors stay as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/error.h"
#include "platform/machine/machine.h"

namespace korvanta {

class TextConsole;

// Thrown by end_program once every ending step is done; run() catches it
// and returns the exit status.
struct ProgramEnded {
  int exit_status;
};

// The parts of a program's end that other layers own. An empty hook does
// what the machine needs without that layer.
struct ProgramEndHooks {
  // Waits until the tone queue has played out, with the speaker off and the
  // sound timer at its normal rate. Empty: waits for the platform's queue.
  std::function<void()> drain_tones;
  // Closes every file the program left open. Empty: no file is open.
  std::function<void()> close_all_files;
  // Puts back the interrupt vectors the platform took over for the program
  // (never those the program set itself). Empty: none were taken.
  std::function<void()> restore_platform_vectors;
};

// The error state and program control of one program. Neither the machine
// nor the console is owned; both outlive the program.
class ProgramControl {
 public:
  ProgramControl(Machine& machine, TextConsole& console, ProgramEndHooks hooks = {});
  void set_end_hooks(ProgramEndHooks hooks) { hooks_ = std::move(hooks); }

  // Runs the program's step sequence: `sequence(step)` runs from `step` to
  // the program's end; each resume calls it again with the resumed step.
  // Returns the exit status (0) once the program has ended. Every other
  // operation here is called from inside run().
  int run(int first_step, std::function<void(int step)> sequence);

  // From now on trappable errors (below 256, none while the trap runs) go to
  // `trap`. The trap ends by resume_at or end_program; a trap that returns
  // reaches the program's final step while it still runs: error 19, fatal.
  void arm_error_trap(std::function<void()> trap);
  // Called at the start of each numbered step; an error's location label is
  // the last label set (0 when none was).
  void set_label(uint16_t label) { label_ = label; }

  // The error being handled; 0 before the first error and after a resume.
  uint16_t error_number() const { return last_number_; }
  // The location label of the step that failed.
  uint16_t error_label() const { return last_label_; }
  // True while the trap runs.
  bool handling_error() const { return handling_; }

  // Only while the trap runs: clears the handling flag and the error number
  // and continues the sequence at `step`. Otherwise error 20, fatal.
  [[noreturn]] void resume_at(int step);
  // Drains the tones, closes the files, restores the console and the
  // platform's vectors, and returns to DOS with exit code 0.
  [[noreturn]] void end_program();

  // The characters after the program name on the command line, at most 127,
  // without leading blanks.
  std::string command_text() const;

 private:
  struct ResumeRequested {
    int step;
  };

  void run_sequence(int step, const std::function<void(int)>& sequence);
  [[noreturn]] void take_error(uint16_t number);
  [[noreturn]] void final_step();
  [[noreturn]] void fatal_error();
  void drain_tones();

  Machine& machine_;
  TextConsole& console_;
  ProgramEndHooks hooks_;
  std::function<void()> trap_;
  bool handling_ = false;
  uint16_t label_ = 0;
  uint16_t last_number_ = 0;
  uint16_t last_label_ = 0;
};

}  // namespace korvanta
