#include "tools/command/interpreter.h"

#include <string.h>

#include <cstdio>
#include <memory>

#include "platform/bios/keyboard.h"
#include "platform/bios/video.h"
#include "platform/cp437.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_exec.h"
#include "platform/dos/dos_files.h"
#include "tools/command/batch_text.h"
#include "tools/command/copy_command.h"
#include "tools/command/dos_messages.h"
#include "tools/command/file_commands.h"
#include "tools/command/folder_commands.h"
#include "tools/command/line_editor.h"
#include "tools/command/messages.h"

namespace korvanta {
namespace {

constexpr char kCtrlC = 0x03;
constexpr uint16_t kCtrlBreakWord = 0x0000;  // the BIOS stores Ctrl-Break so
// A batch file is read whole; one bigger than this (1 MiB) is refused whole.
constexpr uint32_t kBatchMostBytes = 1 << 20;

// The result is a view into the caller's text, so that text must outlive it.
std::string_view without_leading_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

std::string argument_or_empty(const CommandLine& command, size_t index) {
  return index < command.arguments.size() ? command.arguments[index] : std::string();
}

bool has_switch(const CommandLine& command, std::string_view name) {
  for (const auto& option : command.switches) {
    if (option == name) return true;
  }
  return false;
}

void clear_screen(Machine& machine) {
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      write_text_cell(machine, row, column, {' ', kAttributeNormal});
    }
  }
  set_cursor_position(machine, {0, 0});
}

std::string version_text(const MachineSettings& settings) {
  const unsigned minor = settings.dos_minor;
  // The minor version always takes two digits: 22 gives "22" and 5 gives "05". Only the last two
  // digits of a larger number are kept.
  return std::string(message::kVersionPrefix) + std::to_string(settings.dos_major) + "." +
         static_cast<char>('0' + minor / 10 % 10) + static_cast<char>('0' + minor % 10);
}

}  // namespace

Interpreter::Interpreter(Machine& machine, KeyInput& keys, ModuleSupport modules)
    : machine_(machine),
      dos_(machine.state().dos),
      context_(machine),
      keys_(keys),
      modules_(std::move(modules)),
      screen_(machine) {}

bool Interpreter::run_line(std::string_view line) { return run_parsed(parse_command_line(line), nullptr); }

void Interpreter::run_prompt() {
  for (;;) {
    screen_.write(prompt_text());
    const std::string line = read_command_line(keys_, screen_);
    if (!run_line(line)) return;
    // A blank line parts a command's output from the next prompt.
    if (!without_leading_blanks(line).empty()) screen_.write("\r\n");
  }
}

bool Interpreter::run_parsed(const CommandLine& command, Batch* batch) {
  if (!command.error.empty()) {
    screen_.line(command.error);
    exit_code_ = 1;
    return true;
  }
  switch (command.kind) {
    case CommandKind::empty:
    case CommandKind::rem:
      return true;
    case CommandKind::exit:
      return false;
    case CommandKind::program:
      return run_program(command, batch);
    case CommandKind::change_drive:
      exit_code_ = run_change_drive(dos_, command.drive_letter, screen_).exit_status();
      return true;
    default:
      break;
  }
  std::unique_ptr<CommandOutput> redirected;
  CommandOutput* report = &screen_;
  if (!command.redirections.output.empty()) {
    const uint16_t code =
        open_redirection(machine_, dos_, command.redirections.output, command.redirections.append, redirected);
    if (code != dos_code::kOk) {
      exit_code_ = report_failure(dos_, code, screen_).exit_status();
      return true;
    }
    report = redirected.get();
  }
  exit_code_ = run_internal(command, *report).exit_status();
  return true;
}

CommandStatus Interpreter::run_internal(const CommandLine& command, CommandOutput& report) {
  switch (command.kind) {
    case CommandKind::echo:
      switch (command.echo_action) {
        case EchoAction::turn_on:
          echo_ = true;
          break;
        case EchoAction::turn_off:
          echo_ = false;
          break;
        case EchoAction::show_state:
          report.line(echo_ ? message::kEchoIsOn : message::kEchoIsOff);
          break;
        case EchoAction::write_text:
          report.line(command.echo_text);
          break;
      }
      return CommandStatus::success();
    case CommandKind::copy:
      return run_copy(dos_, context_.replacements, command.arguments[0], argument_or_empty(command, 1), report, screen_,
                      keys_);
    case CommandKind::change_directory:
      return run_change_directory(dos_, argument_or_empty(command, 0), report, screen_);
    case CommandKind::dir: {
      DirOptions options;
      options.wide = has_switch(command, "/W");
      options.pause = has_switch(command, "/P") && &report == &screen_;
      options.wait_for_key = [this] {
        while (keys_.read_key().empty()) {
        }
      };
      return run_dir(dos_, argument_or_empty(command, 0), options, report, screen_);
    }
    case CommandKind::type:
      return run_type(dos_, command.arguments[0], report, screen_);
    case CommandKind::del:
      return run_delete(dos_, command.arguments[0], keys_, screen_);
    case CommandKind::make_directory:
      return run_make_directory(dos_, command.arguments[0], screen_);
    case CommandKind::remove_directory:
      return run_remove_directory(dos_, command.arguments[0], screen_);
    case CommandKind::rename:
      return run_rename(dos_, command.arguments[0], command.arguments[1], screen_);
    case CommandKind::cls:
      // CLS sends its clearing to the console; redirected, it clears nothing.
      if (&report == &screen_) clear_screen(machine_);
      return CommandStatus::success();
    case CommandKind::ver:
      report.line("");
      report.line(version_text(machine_.settings()));
      report.line("");
      return CommandStatus::success();
    default:
      return CommandStatus::success();
  }
}

bool Interpreter::run_program(const CommandLine& command, Batch* batch) {
  FoundProgram found;
  if (!find_program(dos_, command.word, modules_, found)) {
    screen_.line(message::kBadCommand);
    exit_code_ = 1;
    return true;
  }
  if (found.kind == ProgramKind::batch) {
    Batch next;
    if (!load_batch(found.dos_path, command.tail, next)) {
      exit_code_ = 1;
      return true;
    }
    // load_batch put the full DOS path first; %0 is to be the word as it was given on the command
    // line.
    next.parameters.front() = command.word;
    // Inside a batch file the new one is only stored, and the loop in run_batch takes it up after
    // this line. Chained files therefore do not nest calls, and the rest of the calling file is
    // not run.
    if (batch == nullptr) return run_batch(std::move(next));
    chained_ = true;
    next_batch_ = std::move(next);
    return true;
  }
  if (!command.redirections.input.empty()) {
    screen_.line(message::kNoInputRedirection);
    exit_code_ = 1;
    return true;
  }
  // Stands if neither branch below starts anything, as when a module is found but modules_.start
  // is empty; the screen then says the program cannot be run.
  uint16_t code = dos_code::kBadFormat;
  int status = 0;
  int stop_signal = 0;
  // Must be read before the start, since the program may change the mode and
  // report_stopped_program needs the earlier one.
  const uint8_t mode = current_video_mode(machine_);
  if (found.kind == ProgramKind::host_executable) {
    code = dos_execute(machine_, found.dos_path, command.tail, status, &stop_signal);
  } else if (found.kind == ProgramKind::program_module && modules_.start) {
    code = modules_.start(machine_, found.dos_path, command.tail, status, &stop_signal);
  }
  if (code != dos_code::kOk) {
    screen_.line(exec_failure_message(dos_, code));
    exit_code_ = 1;
  } else {
    // The stop is reported in addition to the exit status, which is taken over either way.
    if (stop_signal != 0) report_stopped_program(found.dos_path, stop_signal, mode);
    exit_code_ = status;
  }
  return true;
}

void Interpreter::report_stopped_program(const std::string& dos_path, int stop_signal, uint8_t mode) {
  // The program could not put the display back itself: the prompt must be
  // seen again, so the interpreter's text mode returns (which clears it).
  if (current_video_mode(machine_) != mode) set_video_mode(machine_, mode);
  const char* name = sigabbrev_np(stop_signal);
  const char* description = sigdescr_np(stop_signal);
  std::fprintf(stderr, "korvanta-command: %s ended by signal %d (SIG%s, %s)\n", cp437_to_utf8(dos_path).c_str(),
               stop_signal, name != nullptr ? name : "?", description != nullptr ? description : "unknown");
  screen_.line(std::string(message::kProgramStopped) + std::string(message::kNameSeparator) + dos_path);
}

bool Interpreter::load_batch(const std::string& dos_path, std::string_view tail, Batch& batch) {
  uint16_t handle = 0;
  uint16_t code = dos_open(dos_, dos_path, DosAccess::read, handle);
  if (code != dos_code::kOk) {
    screen_.line(dos_failure_message(dos_, code));
    return false;
  }
  // Read whole or not at all: a batch file cut short would run a fragment
  // of its last line.
  std::string text;
  std::vector<uint8_t> buffer(4096);
  uint32_t length_bytes = 0;
  code = dos_file_length(dos_, handle, length_bytes);
  bool too_big = length_bytes > kBatchMostBytes;
  while (code == dos_code::kOk && !too_big) {
    uint32_t got = 0;
    code = dos_read(dos_, handle, buffer, got);
    if (code != dos_code::kOk || got == 0) break;
    text.append(reinterpret_cast<const char*>(buffer.data()), got);
    too_big = text.size() > kBatchMostBytes;  // it grew while being read
  }
  dos_close(dos_, handle);
  if (code != dos_code::kOk) {
    screen_.line(dos_failure_message(dos_, code));
    return false;
  }
  if (too_big) {
    screen_.line(std::string(message::kBatchTooBig) + std::string(message::kNameSeparator) + dos_path);
    return false;
  }
  batch.lines = batch_lines(text);
  batch.parameters = split_parameters(tail);
  batch.parameters.insert(batch.parameters.begin(), dos_path);
  return true;
}

bool Interpreter::run_batch(Batch batch) {
  const VariableLookup environment = [this](std::string_view name) { return environment_value(name); };
  Batch current = std::move(batch);
  for (;;) {
    chained_ = false;
    for (const auto& raw : current.lines) {
      if (break_pending() && ask_end_of_batch()) return true;
      const std::string line = substitute_parameters(raw, current.parameters, environment);
      const CommandLine command = parse_command_line(line);
      const bool label = command.kind == CommandKind::rem && command.word == ":";
      if (echo_ && !command.silent && !label && command.kind != CommandKind::empty) {
        screen_.write("\r\n");
        screen_.line(prompt_text() + std::string(without_leading_blanks(line)));
      }
      if (!run_parsed(command, &current)) return false;
      if (chained_) break;
    }
    if (!chained_) return true;
    current = std::move(next_batch_);
  }
}

bool Interpreter::break_pending() {
  Keyboard keyboard(machine_);
  const auto is_break_key = [](KeyStroke key) { return key.character == kCtrlC || key.word() == kCtrlBreakWord; };
  // A break the frontend posted, or, as DOS looks at the next key, a Ctrl-C
  // that a terminal stored as a character.
  const bool posted = keyboard.take_break() != 0;
  const std::optional<KeyStroke> next = keyboard.peek();
  if (!posted && !(next && is_break_key(*next))) return false;
  // The break key leaves the buffer, and what was typed before it with it:
  // the person asked to stop.
  while (std::optional<KeyStroke> key = keyboard.pop()) {
    if (is_break_key(*key)) break;
  }
  return true;
}

bool Interpreter::ask_end_of_batch() {
  screen_.write("^C\r\n");
  screen_.write(message::kEndBatchQuestion);
  for (;;) {
    const std::string key = keys_.read_key();
    // Skips empty polls and keys without a single character, such as function keys.
    if (key.size() != 1) continue;
    // Lower case is accepted but shown in upper case: 'j' is echoed as "J". Other keys are dropped
    // without an echo.
    const char answer = key[0] == 'j' ? 'J' : key[0] == 'n' ? 'N' : key[0];
    if (answer != 'J' && answer != 'N') continue;
    screen_.write(std::string(1, answer) + "\r\n");
    return answer == 'J';
  }
}

std::string Interpreter::prompt_text() const { return current_folder_text(dos_, dos_.current_drive) + ">"; }

// DOS keeps the names of its variables in upper case.
std::string Interpreter::environment_value(std::string_view name) const {
  // A variable that is not set reads as an empty string, the same as one with an empty value.
  return dos_environment_value(machine_, to_upper_ascii(name)).value_or(std::string());
}

}  // namespace korvanta
