#include "console/command_runner.h"

#include <array>
#include <cstring>
#include <optional>

#include "console/error.h"
#include "platform/bios/runtime_vectors.h"
#include "platform/bios/tone_queue.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_environment.h"
#include "platform/dos/dos_exec.h"
#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

constexpr std::string_view kRunOnceSwitch = "/C ";
// Bit 5 of the cursor's start line hides the cursor.
constexpr uint16_t kCursorHiddenBit = 0x2000;

// The exit statuses with which a program of the session says the session
// cannot go on: a key name or setting it could not use, and keys that ran
// out while it waited for one.
constexpr int kExitSessionBadInput = 2;

bool ends_session(int exit_status) { return exit_status == kExitSessionBadInput || exit_status == kExitInputEnded; }

std::string_view without_leading_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

[[noreturn]] void raise_start_failure(const DosState& dos, uint16_t code) {
  if (std::optional<uint8_t> critical = remembered_critical_error(dos)) {
    raise_error(error_from_critical_code(*critical));
  }
  raise_error(error_from_dos_code(code));
}

}  // namespace

std::string interpreter_tail(std::string_view command_line) {
  if (command_line.empty()) return {};
  std::string tail = std::string(kRunOnceSwitch) + std::string(command_line);
  if (tail.size() > kCommandTailMostChars) tail.resize(kCommandTailMostChars);
  return tail;
}

void CommandRunner::show_cursor_at_console() {
  set_cursor_position(machine_,
                      {static_cast<uint8_t>(console_.row() - 1), static_cast<uint8_t>(console_.column() - 1)});
}

CommandEnd CommandRunner::run_command(std::string_view command_line) {
  const std::optional<std::string> comspec = dos_environment_value(machine_, kComspecVariable);
  if (!comspec) raise_error(error::kInvalidArgument);
  const std::string interpreter(without_leading_blanks(*comspec));
  const std::string tail = interpreter_tail(command_line);

  // Prepare: silence, the vectors as the interpreter should find them (the
  // critical-error handler stays, so its device errors are remembered), and
  // the cursor visible where the console's cursor is.
  sound_.wait_drained();
  give_back_runtime_vectors(machine_, true);
  show_cursor_at_console();
  if ((cursor_shape(machine_) & kCursorHiddenBit) != 0) {
    set_cursor_shape(machine_,
                     current_video_mode(machine_) == kVideoModeTextMono ? kCursorShapeMono : kCursorShapeColour);
  }

  DosState& dos = machine_.state().dos;
  clear_critical_error(dos);
  // The interpreter's start stores its own command tail in the machine.
  std::array<char, sizeof machine_.state().program.command_tail> saved_tail{};
  std::memcpy(saved_tail.data(), machine_.state().program.command_tail, saved_tail.size());
  CommandEnd end;
  const uint16_t code = dos_execute(machine_, interpreter, tail, end.exit_status, &end.stop_signal);
  std::memcpy(machine_.state().program.command_tail, saved_tail.data(), saved_tail.size());

  // Back: the vectors taken over again, the tone queue fresh, and the
  // hardware cursor at the console's cursor whatever the command wrote.
  take_over_runtime_vectors(machine_);
  ToneQueue(machine_).reset();
  show_cursor_at_console();

  if (code != dos_code::kOk) raise_start_failure(dos, code);
  if (ends_session(end.exit_status)) throw SessionEnded{end.exit_status, ""};
  if (std::optional<uint8_t> critical = remembered_critical_error(dos)) {
    raise_error(error_from_critical_code(*critical));
  }
  return end;
}

}  // namespace korvanta
