/*
 * Brings the ways of ending together at one end screen. The kind of ending decides only whether
 * files are closed and where the cursor goes; what the user reads was written earlier. Control
 * then reaches the end screen directly or, while an error is being handled, by resuming the
 * sequence at the end-screen point, where run_from calls the same function.
 */
#include "installer/installation_end.h"

#include "installer/installer_screens.h"
#include "installer/installer_steps.h"
#include "installer/installer_texts.h"
#include "installer/key_waits.h"
#include "installer/machine_routines.h"
#include "installer/resume_point.h"

namespace korvanta {

void end_installation(Installer& installer, InstallationEnd how) {
  Console& console = installer.console;
  switch (how) {
    case InstallationEnd::message_shown:
      break;
    case InstallationEnd::declined_by_user:
      console.files.close_all_files();
      console.text.move_cursor(23, 1);
      break;
    case InstallationEnd::all_files_copied:
    case InstallationEnd::no_diskette_drive:
    case InstallationEnd::invalid_source_drive:
    case InstallationEnd::program_stopped:
    case InstallationEnd::escape_after_drive_not_found:
      console.text.move_cursor(23, 1);
      break;
  }
  // resume_at does not return, so the direct call below is reached only when no error is being
  // handled.
  if (console.program.handling_error()) console.program.resume_at(step_number(ResumePoint::end_screen()));
  show_end_screen(installer);
}

void show_end_screen(Installer& installer) {
  Console& console = installer.console;
  console.program.set_label(label::kEndScreen);
  console.text.set_colour(kYellow, kBlue);
  write_at(console, 23, 1, frame_line(FrameLine::junction));
  write_at(console, 24, 1, frame_line(FrameLine::side));
  write_at(console, 25, 1, frame_line(FrameLine::bottom));
  console.text.set_colour(kYellow, kRed);
  write_at(console, 24, 2, texts::kPressAnyKey);

  // The break vectors stay replaced during this wait; they are put back only after the key.
  any_key_wait(installer);

  console.text.move_cursor(23, 1);
  console.text.set_colour(kLightGrey, kBlack);
  restore_break_keys(console, installer.state);
  console.program.end_program();
}

}  // namespace korvanta
