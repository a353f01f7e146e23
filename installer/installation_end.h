// Every way the installation ends. Each passes through the end screen,
// which waits for a key, restores the break vectors and returns to DOS;
// what the user sees before it (a message, the success or no-room screen)
// the deciding step has already written.
#pragma once

#include "installer/installer.h"

namespace korvanta {

enum class InstallationEnd {
  // The success screen stands and has made the target drive current; the
  // cursor goes to row 23, column 1.
  all_files_copied,
  // A message on the message row says why (a missing or
  // damaged source file, drive not ready, a damaged
  // diskette, a full disk); the cursor stays where the message left it.
  message_shown,
  // "Kein Diskettenlaufwerk gefunden !" stands; the cursor goes to row 23,
  // column 1.
  no_diskette_drive,
  // "Laufwerksnummer ungültig !" stands after the verified source set; the
  // cursor goes to row 23, column 1.
  invalid_source_drive,
  // "Programm abgebrochen !" stands, or the no-room screen with it; the
  // cursor goes to row 23, column 1.
  program_stopped,
  // ESC in the drive-not-found dialog: the cursor goes to row 23, column 1.
  escape_after_drive_not_found,
  // ESC at the drive prompt or in an ENTER/ESC wait, or N at a yes/no
  // question: open files are closed and the cursor goes to row 23, column 1.
  declined_by_user,
};

// Ends the installation in the way `how` names. From inside the error trap
// it leaves the trap for the end screen; does not return.
[[noreturn]] void end_installation(Installer& installer, InstallationEnd how);

// The end screen itself: the bottom rows become a joint frame with a red
// band asking for a key; after the key the break vectors are put back and
// the program ends with exit code 0. Leaves the message row as it stands.
[[noreturn]] void show_end_screen(Installer& installer);

}  // namespace korvanta
