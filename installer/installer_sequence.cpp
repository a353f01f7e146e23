#include "installer/installer_sequence.h"

#include <string>
#include <utility>

#include "installer/copy_steps.h"
#include "installer/error_trap.h"
#include "installer/installation_end.h"
#include "installer/installer_screens.h"
#include "installer/installer_steps.h"
#include "installer/installer_texts.h"
#include "installer/key_waits.h"
#include "installer/machine_routines.h"
#include "installer/resume_point.h"
#include "installer/source_verification.h"
#include "installer/target_drive.h"

namespace korvanta {
namespace {

// Steps 1 to 5, once per run.
void start_up(Installer& installer) {
  Console& console = installer.console;
  console.program.set_label(label::kStartUp);
  // 1. From here on neither Ctrl-C nor Ctrl-Break can stop the installer.
  suppress_break_keys(console, installer.state);
  // 2.
  console.text.set_display_mode(DisplayMode::text_mode);
  console.text.clear_screen();
  // 3.
  console.program.arm_error_trap([&installer] { installer_error_trap(installer); });
  // 4. The screen is still light grey on black here.
  if (!diskette_drive_present(console)) {
    play_signal_tune(console);
    write_message(console, texts::kNoDisketteDrive);
    console.text.write_newline();
    end_installation(installer, InstallationEnd::no_diskette_drive);
  }
  query_source_drive(console, installer.state);
  // 5.
  fill_upper_screen(console);
}

// Steps 6 to 8: from the restart point until a target drive is chosen.
void verify_and_choose_drive(Installer& installer) {
  Console& console = installer.console;
  for (;;) {
    // 6. The restart point.
    console.program.set_label(label::kMainScreen);
    installer.state.blank_line = std::string(kBoxInnerColumns, ' ');
    draw_main_screen(console);
    // 7.
    console.program.set_label(label::kVerification);
    verify_source_set(installer);
    // 8.
    console.program.set_label(label::kDriveChoice);
    if (choose_target_drive(installer) == DriveChoice::chosen) return;
  }
}

// Steps 9 to 11 up to the copies: the introduction, the cleared work
// area and the installation folder.
void prepare_copies(Installer& installer) {
  Console& console = installer.console;
  // 9.
  console.program.set_label(label::kIntroduction);
  show_introduction_page(console, installer.state.target_drive_letter);
  enter_esc_wait(installer);
  // 10. "Installation für" and the folder stay on the status row.
  console.program.set_label(label::kClearForCopies);
  clear_work_area(installer);
  clear_message_row(installer);
  clear_free_space_text(installer);
  // 11.
  create_installation_folder(installer);
}

[[noreturn]] void run_from(Installer& installer, ResumePoint from) {
  int first_copy_step = 1;
  switch (from.kind) {
    case ResumePoint::Kind::start:
      start_up(installer);
      [[fallthrough]];
    case ResumePoint::Kind::restart_point:
      verify_and_choose_drive(installer);
      prepare_copies(installer);
      break;
    case ResumePoint::Kind::copy_step:
      first_copy_step = from.copy_step;
      break;
    case ResumePoint::Kind::end_screen:
      show_end_screen(installer);
  }
  // 11. to 13.
  run_copy_steps(installer, first_copy_step);
  show_success_screen(installer);
  end_installation(installer, InstallationEnd::all_files_copied);
}

}  // namespace

int run_installer(Console& console, uint32_t starter_bytes, CommandRun run_command) {
  Installer installer(console, starter_bytes, std::move(run_command));
  return console.program.run(step_number(ResumePoint::start()),
                             [&installer](int from) { run_from(installer, resume_point_of(from)); });
}

}  // namespace korvanta
