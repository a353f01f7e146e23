#include "installer/error_trap.h"

#include <string>
#include <string_view>

#include "console/error.h"
#include "installer/installation_end.h"
#include "installer/installer_files.h"
#include "installer/installer_screens.h"
#include "installer/installer_steps.h"
#include "installer/installer_texts.h"
#include "installer/key_waits.h"
#include "installer/machine_routines.h"
#include "installer/resume_point.h"

namespace korvanta {
namespace {

[[noreturn]] void continue_at(Installer& installer, ResumePoint point) {
  installer.console.program.resume_at(step_number(point));
}

// Shows `text` on the cleared message row and ends there.
[[noreturn]] void stop_with(Installer& installer, std::string_view text) {
  clear_message_row(installer);
  write_message(installer.console, text);
  end_installation(installer, InstallationEnd::message_shown);
}

[[noreturn]] void stop_program(Installer& installer) {
  clear_message_row(installer);
  write_message(installer.console, texts::kProgramStopped);
  end_installation(installer, InstallationEnd::program_stopped);
}

[[noreturn]] void stop_on_full_disk(Installer& installer) {
  clear_message_row(installer);
  write_message(installer.console, texts::kDiskFull);
  installer.console.text.write_newline();
  end_installation(installer, InstallationEnd::message_shown);
}

[[noreturn]] void folder_exists_dialog(Installer& installer) {
  clear_message_row(installer);
  write_message(installer.console, texts::kFolderExists);
  enter_esc_wait(installer);
  clear_message_row(installer);
  // The folder could not be made for a reason other than its being there
  // (a file of that name in the root, a refused write): copying onto that
  // name would overwrite the file, so the installation stops instead.
  if (!folder_exists(installer.console, installer.state.installation_folder())) stop_program(installer);
  continue_at(installer, ResumePoint::at_copy_step(1));
}

// A path DOS could not find: ENTER starts again at the restart point.
[[noreturn]] void path_not_found_dialog(Installer& installer) {
  clear_message_row(installer);
  write_message(installer.console, texts::kDriveNotFound);
  enter_esc_wait(installer);
  continue_at(installer, ResumePoint::restart_point());
}

[[noreturn]] void diskette_prompt(Installer& installer, int copy_step) {
  clear_message_row(installer);
  write_message(installer.console, texts::kDiskettePrompt);
  yes_no_wait(installer);
  clear_message_row(installer);
  continue_at(installer, ResumePoint::at_copy_step(copy_step));
}

[[noreturn]] void restart_unseen(Installer& installer) {
  InstallerState& state = installer.state;
  // An error that comes back at every restart before anything asks the
  // user would restart for ever.
  if (state.restarts_without_key_wait >= kMostRestartsWithoutKeyWait) stop_program(installer);
  ++state.restarts_without_key_wait;
  continue_at(installer, ResumePoint::restart_point());
}

}  // namespace

void installer_error_trap(Installer& installer) {
  ProgramControl& program = installer.console.program;
  const uint16_t number = program.error_number();
  const uint16_t failed_label = program.error_label();
  const std::string& file = installer.state.current_file;
  play_signal_tune(installer.console);

  if (failed_label == label::kDirectory) folder_exists_dialog(installer);
  if (number == error::kDiskFull) stop_on_full_disk(installer);
  // Repeating the step could not get past the protection: the installation
  // ends, as for a full disk.
  if (number == error::kWriteProtected) stop_with(installer, texts::kWriteProtected);
  if (number == error::kPathNotFound) path_not_found_dialog(installer);
  if (const int copy_step = copy_step_of_label(failed_label); copy_step != 0) diskette_prompt(installer, copy_step);
  switch (number) {
    case error::kDriveNotReady:
      stop_with(installer, texts::kDriveNotReady);
    case error::kFileNotFound:
      stop_with(installer, std::string(texts::kFileBefore) + file + std::string(texts::kFileNotFoundAfter));
    case error::kMediaError:
      stop_with(installer, texts::kDisketteDamaged);
    case error::kDamagedFile:
      stop_with(installer, std::string(texts::kFileBefore) + file + std::string(texts::kFileDamagedAfter));
    default:
      restart_unseen(installer);
  }
}

}  // namespace korvanta
