/*
 * Runs small step sequences under ProgramControl and checks how errors, resumes and the end of a
 * program travel through it. run calls the sequence with the first step to execute. A raised error
 * up to 255 goes to the armed trap, and resume_at leaves the trap and has the sequence called
 * again from another step. An error that no trap takes writes a fatal line and ends the program.
 * Both kinds of ending pass through the tones, the files and the frontend's last look before the
 * vectors hook runs.
 */
#include "console/program_control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_console.h"
#include "platform/bios/tone_queue.h"
#include "platform/machine/frontend.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// Screen rows are compared at full width, so an expected text is filled up with blanks. It must
// not be longer than a row: the unsigned subtraction would wrap to a huge count.
std::string padded_row(std::string_view text) {
  return std::string(text) + std::string(kTextColumns - text.size(), ' ');
}

// One program on a fresh machine, with hooks and a frontend that record
// the program's end.
struct TestProgram {
  TestProgram() {
    machine = make_test_machine();
    console = std::make_unique<TextConsole>(*machine, [](std::string_view) { return std::optional<std::string>(); });
    // The hooks merely record their names, so events shows the order in which the end of the
    // program runs them.
    ProgramEndHooks hooks{[this] { events.push_back("tones"); }, [this] { events.push_back("files"); },
                          [this] { events.push_back("vectors"); }};
    control = std::make_unique<ProgramControl>(*machine, *console, std::move(hooks));
    frontend.on_end = [this](Machine&) {
      events.push_back("frontend");
      // Runs while the last screen and attribute still stand, which a test could no longer see
      // once run has returned.
      if (on_end) on_end();
    };
    machine->set_frontend(&frontend);
  }
  // Takes the frontend away before control, console and machine are destroyed, so their teardown
  // cannot reach it.
  ~TestProgram() { machine->set_frontend(nullptr); }
  // The hooks and the frontend's callback hold this, so the object has to stay where it was built.
  TestProgram(const TestProgram&) = delete;
  TestProgram& operator=(const TestProgram&) = delete;

  std::vector<std::string> events;
  // The frontend writes the program's end into `events` and keeps the screen then.
  ScriptedFrontend frontend;
  std::function<void()> on_end;
  // Console and control are built on the machine. Members are destroyed in reverse order, so the
  // machine outlives both.
  std::unique_ptr<Machine> machine;
  std::unique_ptr<TextConsole> console;
  std::unique_ptr<ProgramControl> control;
};

// A scripted program: the steps it ran and how often its trap was entered.
struct Script {
  ProgramControl& control;
  TextConsole& console;
  int trap_entries = 0;
};

struct FatalCase {
  std::string_view name;
  // A plain function pointer: the lambdas in the table capture nothing and reach the program
  // through Script.
  void (*step)(Script&, int step);  // the body of one numbered step
  void (*trap)(Script&);            // null: never armed
  std::string_view fatal_line;      // row 2 after the program's end
  // How often the trap is entered; 0 where the error has to pass it by.
  int trap_entries;
};

const FatalCase kFatalCases[] = {
    {"error before the trap is armed",
     [](Script& s, int step) {
       if (step == 1) {
         // The label set here turns up in the fatal line as the place; a program that has set none
         // shows 0.
         s.control.set_label(5);
         raise_error(53);
       }
     },
     nullptr, "Error 53  an Stelle : 5 ", 0},
    {"error inside the running trap",
     [](Script&, int step) {
       if (step == 1) raise_error(53);
     },
     [](Script&) { raise_error(71); }, "Error 71  an Stelle : 0 ", 1},
    {"second resume after the first cleared the flag",
     [](Script& s, int step) {
       if (step == 1) raise_error(53);
       // Error 53 is dealt with by the time step 2 runs. There is nothing left to resume from, so
       // the call fails with error 20.
       if (step == 2) s.control.resume_at(3);
     },
     [](Script& s) {
       // resume_at does not return here, or end_program would end the program on the first entry.
       // The count stays at 1, so error 20 does not enter the trap either.
       if (s.trap_entries == 1) s.control.resume_at(2);
       s.control.end_program();
     },
     "Error 20  an Stelle : 0 ", 1},
    {"resume with no error at all",
     [](Script& s, int step) {
       // The trap is armed and still not entered: error 20 from a resume without an error ends the
       // program directly.
       if (step == 1) s.control.resume_at(2);
     },
     [](Script& s) { s.control.resume_at(3); }, "Error 20  an Stelle : 0 ", 0},
    {"300 skips the trap and has no place part",
     [](Script&, int step) {
       if (step == 1) raise_error(300);
     },
     [](Script& s) { s.control.resume_at(2); }, "Error 300 ", 0},
    {"256 is the first number no trap takes",
     [](Script&, int step) {
       // 255 still reaches a trap, as the label test below shows. From 256 on the trap is passed
       // over and the line leaves out the place.
       if (step == 1) raise_error(256);
     },
     [](Script& s) { s.control.resume_at(2); }, "Error 256 ", 0},
    {"trap that returns reaches the final step while it runs",
     [](Script&, int step) {
       // The trap neither resumes nor ends the program. Coming back from it with the error still
       // open is error 19.
       if (step == 1) raise_error(53);
     },
     [](Script&) {}, "Error 19  an Stelle : 0 ", 1},
};

TEST(ProgramControl, ErrorsNoTrapCanTakeEndTheProgramWithTheFatalLine) {
  for (const FatalCase& fatal : kFatalCases) {
    SCOPED_TRACE(fatal.name);
    TestProgram fresh;
    Script script{*fresh.control, *fresh.console};
    if (fatal.trap != nullptr) {
      // The trap pointer is copied into the lambda, while script is held by reference so that its
      // count can be read after run.
      fresh.control->arm_error_trap([&script, trap = fatal.trap] {
        ++script.trap_entries;
        trap(script);
      });
    }
    int last_step = 0;
    // Called for step 1 and, after a resume, again with the step named there, so the loop has to
    // begin at first and not at 1.
    const int status = fresh.control->run(1, [&](int first) {
      for (int step = first; step <= 3; ++step) {
        last_step = step;
        fatal.step(script, step);
      }
    });
    // A fatal error does not show in the exit status; the line on the screen is the evidence.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.trap_entries, fatal.trap_entries);
    EXPECT_LT(last_step, 3) << "the sequence went on after the fatal error";
    // The cursor starts in row 1 and a newline goes before the fatal line, which puts it in row 2.
    EXPECT_EQ(screen_text(*fresh.machine, 2), padded_row(fatal.fatal_line));
  }
}

TEST(ProgramControl, UntrappedErrorWritesItsLineInGreyOnBlackAfterANewline) {
  TestProgram p;
  const int status = p.control->run(1, [&](int) {
    p.console->set_attribute(0x1E);  // 14 on 1
    // The literal is split because a hex escape takes in all hex digits that follow it: with "fe"
    // attached, 81h would run on into one number too large for a character.
    p.console->write_raw(
        "Pr\x81"
        "fe");  // "Prüfe" (ü)
    raise_error(53);
  });
  EXPECT_EQ(status, 0);

  const std::string_view line = "Error 53  an Stelle : 0 ";
  EXPECT_EQ(screen_text(*p.machine, 1), padded_row("Pr\x81"
                                                   "fe"));
  EXPECT_EQ(screen_text(*p.machine, 2), padded_row(line));
  for (int column = 1; column <= static_cast<int>(line.size()); ++column) {
    // A text cell is two bytes, the character and then its attribute.
    EXPECT_EQ(p.machine->read8(text_cell_address(2, column) + 1), 0x07) << "column " << column;
  }
  EXPECT_EQ(p.machine->read8(text_cell_address(1, 1) + 1), 0x1E);
  // The program never switched modes, so its last screen stands with the
  // cursor after the line.
  EXPECT_EQ(p.machine->bda16(kBdaCursorPosition), (1 << 8) | line.size());
}

TEST(ProgramControl, FatalLineInTheGraphicsModeUsesTheBrightestColour) {
  TestProgram p;
  p.console->set_display_mode(DisplayMode::vga_graphics);
  uint8_t attribute_at_end = 0;
  // Read from within the program's end, before the return to the start mode can change it.
  p.on_end = [&] { attribute_at_end = p.console->attribute(); };
  p.control->run(1, [](int) { raise_error(101); });
  EXPECT_EQ(attribute_at_end, 0x0F);
}

TEST(ProgramControl, TrapSeesNumberAndLabelOfEachFailingStep) {
  TestProgram p;
  // Each step raises its error once; the trap resumes at the step after it.
  // A step that sets no label of its own fails under the last one set.
  struct StepCase {
    uint16_t sets_label;
    uint16_t number;
    uint16_t label;
  };
  // Step 3 sets no label and reports the 275 left by step 2. Step 5 raises 255, the highest number
  // a trap takes.
  const StepCase kSteps[] = {{0, 103, 0}, {275, 53, 275}, {0, 71, 275}, {255, 76, 255}, {7, 255, 7}};
  constexpr int kStepCount = static_cast<int>(std::size(kSteps));
  struct Seen {
    uint16_t number, label;
  };
  std::vector<Seen> seen;
  std::vector<uint16_t> number_after_resume;

  p.control->arm_error_trap([&] {
    seen.push_back({p.control->error_number(), p.control->error_label()});
    // The first error makes seen one long and resumes at step 2. The fifth resumes at 6, beyond
    // the last step, so the sequence ends in the normal way.
    p.control->resume_at(static_cast<int>(seen.size()) + 1);
  });
  const int status = p.control->run(1, [&](int first) {
    for (int step = first; step <= kStepCount; ++step) {
      // Steps 2 to 5 are reached through a resume, so this collects four numbers, and the resume
      // has to have cleared them to 0.
      if (step > 1) number_after_resume.push_back(p.control->error_number());
      const StepCase& current = kSteps[step - 1];
      if (current.sets_label != 0) p.control->set_label(current.sets_label);
      if (static_cast<int>(seen.size()) < step) raise_error(current.number);
    }
  });

  EXPECT_EQ(status, 0);
  ASSERT_EQ(seen.size(), std::size(kSteps));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i + 1 << ": error " << kSteps[i].number);
    EXPECT_EQ(seen[i].number, kSteps[i].number);
    EXPECT_EQ(seen[i].label, kSteps[i].label);
  }
  EXPECT_EQ(number_after_resume, std::vector<uint16_t>(kStepCount - 1, 0));
  EXPECT_EQ(screen_text(*p.machine, 2), padded_row("")) << "no fatal line on a trapped run";
}

TEST(ProgramControl, ProgramEndRunsItsStepsInOrderWithTheScreenStillStanding) {
  TestProgram p;
  p.console->set_display_mode(DisplayMode::text_mode);  // mode 2: not the start mode 3
  p.console->move_cursor(2, 1);
  p.console->write_text("Fertig");
  const int status = p.control->run(1, [&](int) { p.control->end_program(); });

  EXPECT_EQ(status, 0);
  EXPECT_EQ(p.events, (std::vector<std::string>{"tones", "files", "frontend", "vectors"}));
  // The frontend kept the rows as they stood at the end; the machine's own screen is already
  // cleared by now.
  EXPECT_EQ(p.frontend.end.value().row(2), padded_row("Fertig"));
  // The restore came after the frontend's last look: back in mode 3, cleared.
  EXPECT_EQ(p.machine->bda8(kBdaVideoMode), kVideoModeTextColour80);
  EXPECT_EQ(screen_text(*p.machine, 2), padded_row(""));
}

TEST(ProgramControl, FatalErrorDrainsTonesBeforeItsLineAndThenEndsAsUsual) {
  TestProgram p;
  p.control->run(1, [](int) { raise_error(53); });
  // The tone hook runs twice: once before the fatal line is written and again in the ordinary end.
  EXPECT_EQ(p.events, (std::vector<std::string>{"tones", "tones", "files", "frontend", "vectors"}));
  EXPECT_EQ(p.frontend.end.value().row(2), padded_row("Error 53  an Stelle : 0 "));
}

TEST(ProgramControl, SequenceEndReachedNormallyEndsTheProgram) {
  TestProgram p;
  std::vector<int> steps;
  p.control->arm_error_trap([&] { p.control->end_program(); });
  const int status = p.control->run(2, [&](int first) {
    for (int step = first; step <= 3; ++step) steps.push_back(step);
  });
  EXPECT_EQ(status, 0);
  // run was given 2 as the first step, so step 1 is left out.
  EXPECT_EQ(steps, (std::vector<int>{2, 3}));
  EXPECT_EQ(p.events, (std::vector<std::string>{"tones", "files", "frontend", "vectors"}));
}

TEST(ProgramControl, WithoutAToneHookTheEndWaitsForThePlatformQueue) {
  TestProgram p;
  // Built without hooks, so the end of the program falls back on the machine's tone queue and has
  // to wait until it is empty.
  ProgramControl control(*p.machine, *p.console);
  ToneQueue tones(*p.machine);
  tones.push(1492, 144);
  tones.push(1129, 16);
  control.run(1, [](int) {});
  EXPECT_EQ(tones.size(), 0u);
  EXPECT_EQ(p.machine->state().tones.speaker_divisor, 0);
}

TEST(ProgramControl, CommandTextDropsLeadingBlanksAndKeepsAtMost127Characters) {
  TestProgram p;
  struct TailCase {
    std::string tail;
    std::string text;
  };
  // The limit of 127 applies before the blanks are dropped: a blank and 127 y leave 126. A
  // carriage return ends the text, and trailing blanks stay.
  const TailCase kTails[] = {
      {"  /M10:20", "/M10:20"},
      {"/v /m 7:9 ", "/v /m 7:9 "},
      {"   ", ""},
      {"", ""},
      {" /V\r rest", "/V"},
      {std::string(128, 'x'), std::string(127, 'x')},
      {" " + std::string(127, 'y'), std::string(126, 'y')},
  };
  for (const TailCase& tail : kTails) {
    SCOPED_TRACE("command tail \"" + tail.tail + "\"");
    // A reference to the whole array, so the fill clears all 128 bytes and no rest of a longer
    // tail survives into the next case.
    char(&area)[128] = p.machine->state().program.command_tail;
    std::fill(std::begin(area), std::end(area), '\0');
    std::copy(tail.tail.begin(), tail.tail.end(), area);
    EXPECT_EQ(p.control->command_text(), tail.text);
  }
}

}  // namespace
}  // namespace korvanta
