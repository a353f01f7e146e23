#include "console/program_control.h"

#include <optional>
#include <string_view>

#include "console/number_text.h"
#include "console/text_console.h"
#include "platform/bios/tone_queue.h"
#include "platform/machine/frontend.h"

namespace korvanta {
namespace {

constexpr size_t kCommandTextLimit = 127;
constexpr char kCommandTailEnd = '\r';

constexpr uint8_t kFatalAttributeText = 0x07;      // 7 on 0
constexpr uint8_t kFatalAttributeGraphics = 0x0F;  // the brightest colour on 0

// A number as write_number writes it: its text form and one blank.
std::string number_item(uint16_t number) { return number_text(number) + " "; }

// Runs one step of the program's end. Nothing may stop the end once it has
// begun: an error raised on the way has no trap left to go to.
template <typename Step>
void ending_step(Step&& step) {
  try {
    step();
  } catch (const ErrorRaised&) {
  }
}

// The fatal line after its newline: "Error", the number and, below 256, the
// place of the failing step ("Error 53  an Stelle : 0 ").
std::string fatal_error_text(uint16_t number, uint16_t place) {
  std::string text = "Error" + number_item(number);
  if (number < error::kFirstFatal) text += " an Stelle :" + number_item(place);
  return text;
}

}  // namespace

ProgramControl::ProgramControl(Machine& machine, TextConsole& console, ProgramEndHooks hooks)
    : machine_(machine), console_(console), hooks_(std::move(hooks)) {}

void ProgramControl::arm_error_trap(std::function<void()> trap) { trap_ = std::move(trap); }

int ProgramControl::run(int first_step, std::function<void(int step)> sequence) {
  int step = first_step;
  for (;;) {
    try {
      run_sequence(step, sequence);
    } catch (const ResumeRequested& resume) {
      step = resume.step;
    } catch (const ProgramEnded& ended) {
      return ended.exit_status;
    }
  }
}

void ProgramControl::run_sequence(int step, const std::function<void(int)>& sequence) {
  std::optional<uint16_t> raised;
  try {
    sequence(step);
  } catch (const ErrorRaised& error) {
    raised = error.number;
  }
  if (raised) take_error(*raised);
  final_step();
}

void ProgramControl::take_error(uint16_t number) {
  last_number_ = number;
  last_label_ = label_;
  if (number >= error::kFirstFatal || handling_ || !trap_) fatal_error();
  handling_ = true;
  // The trap may arm another trap while it runs; the running one must
  // stay alive until it is done.
  const std::function<void()> trap = trap_;
  std::optional<uint16_t> raised;
  try {
    trap();
  } catch (const ErrorRaised& error) {
    raised = error.number;
  }
  if (raised) take_error(*raised);
  // The trap returned without resuming: the program's final step is
  // reached while the trap still runs.
  final_step();
}

void ProgramControl::final_step() {
  if (handling_) take_error(error::kEndWhileTrapRuns);
  end_program();
}

void ProgramControl::resume_at(int step) {
  if (!handling_) {
    last_number_ = error::kResumeWithoutError;
    last_label_ = label_;
    fatal_error();
  }
  handling_ = false;
  last_number_ = 0;
  throw ResumeRequested{step};
}

void ProgramControl::fatal_error() {
  ending_step([&] { drain_tones(); });
  ending_step([&] {
    const bool graphics = console_.display_mode() == DisplayMode::vga_graphics;
    console_.set_attribute(graphics ? kFatalAttributeGraphics : kFatalAttributeText);
    console_.write_newline();
    // The place of the failing step is its location label.
    console_.write_raw(fatal_error_text(last_number_, last_label_));
  });
  end_program();
}

void ProgramControl::drain_tones() {
  if (hooks_.drain_tones) {
    hooks_.drain_tones();
  } else {
    ToneQueue(machine_).wait_empty();
  }
}

void ProgramControl::end_program() {
  ending_step([&] { drain_tones(); });
  ending_step([&] {
    if (hooks_.close_all_files) hooks_.close_all_files();
  });
  // The frontend sees the screen as the program left it, before the
  // console's restore may switch the mode back and clear it.
  if (Frontend* frontend = machine_.frontend()) frontend->on_program_end(machine_);
  ending_step([&] { console_.restore_at_end(); });
  ending_step([&] {
    if (hooks_.restore_platform_vectors) hooks_.restore_platform_vectors();
  });
  throw ProgramEnded{0};
}

std::string ProgramControl::command_text() const {
  const char* tail = machine_.state().program.command_tail;
  size_t length = 0;
  while (length < kCommandTextLimit && tail[length] != '\0' && tail[length] != kCommandTailEnd) {
    ++length;
  }
  std::string_view text(tail, length);
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

}  // namespace korvanta
