/*
 * Asks for the target hard disk and settles whether the installation can go on there. One key
 * gives the letter, the letter gives the DOS drive number, and the free-space query for that
 * number leads to the status row, to a dialog that hands a restart back to the caller, or to a
 * screen that ends the installation. Letter and free bytes travel through installer.state, so they
 * are stored before the helpers print them.
 */
#include "installer/target_drive.h"

#include <string>

#include "console/number_text.h"
#include "installer/installation_end.h"
#include "installer/installer_screens.h"
#include "installer/installer_texts.h"
#include "installer/key_waits.h"
#include "installer/machine_routines.h"
#include "platform/ascii_case.h"

namespace korvanta {
namespace {

// The text to its left, such as "Installation für C:\KORVANTA", fills columns 3 to 30, so four
// blanks separate the two.
constexpr int kFreeSpaceTextColumn = 35;

// The drive DOS does not know: ENTER starts again at the restart point.
DriveChoice unknown_drive_dialog(Installer& installer) {
  clear_message_row(installer);
  play_signal_tune(installer.console);
  write_message(installer.console, texts::kDriveNotFound);
  if (wait_for_key(installer, {"\r\x1B", 2}) == kKeyEscape) {
    end_installation(installer, InstallationEnd::escape_after_drive_not_found);
  }
  return DriveChoice::restart;
}

[[noreturn]] void not_enough_space_screen(Installer& installer) {
  Console& console = installer.console;
  const std::string& letter = installer.state.target_drive_letter;
  clear_work_area(installer);
  clear_message_row(installer);
  play_signal_tune(console);

  console.text.set_colour(kYellow, kRed);
  write_at(console, 9, 2, std::string(kBoxInnerColumns, ' '));
  write_at(console, 10, 2, std::string(texts::kNoRoomBandBefore) + letter + std::string(texts::kNoRoomBandAfter));
  write_at(console, 11, 2, std::string(kBoxInnerColumns, ' '));

  console.text.set_colour(kWhite, kBlue);
  write_at(console, 13, 3, texts::kNoRoomLine1);
  write_at(console, 14, 3, texts::kNoRoomLine2);
  console.text.write_number(installer.state.free_bytes);
  console.text.write_text(texts::kNoRoomLine2After);
  write_at(console, 15, 3, std::string(texts::kNoRoomLine3) + letter + std::string(texts::kNoRoomLine3After));

  console.text.set_colour(kYellow, kBlue);
  write_message(console, texts::kProgramStopped);
  end_installation(installer, InstallationEnd::program_stopped);
}

void show_installation_status(Installer& installer) {
  Console& console = installer.console;
  const std::string& letter = installer.state.target_drive_letter;
  clear_status_row(installer);
  console.text.set_colour(kYellow, kBlue);
  write_at(console, kStatusRow, 3, std::string(texts::kInstallationFor) + installer.state.installation_folder());
  write_at(console, kStatusRow, kFreeSpaceTextColumn,
           number_text(installer.state.free_bytes) + std::string(texts::kBytesFreeOnDisk) + letter + ":");
}

}  // namespace

DriveChoice choose_target_drive(Installer& installer) {
  Console& console = installer.console;
  InstallerState& state = installer.state;
  console.text.set_colour(kYellow, kBlue);
  write_at(console, kStatusRow, 3, texts::kDrivePrompt);
  write_valid_drives_hint(console);
  write_esc_prompt(console);

  // After a restart the letter of the previous choice is still set.
  state.target_drive_letter.clear();
  const char key = wait_for_key(installer, "CcDdEeFf\x1B");
  if (key == kKeyEscape) end_installation(installer, InstallationEnd::declined_by_user);
  state.target_drive_letter = std::string(1, to_upper_ascii(key));

  // F has code 70 and gives 6; an unfolded f, code 102, would give 38, hence the upper-casing
  // first.
  state.drive_number = state.target_drive_letter[0] - 64;
  const FreeSpace space = query_free_space(console, state.drive_number);
  // Tested before the bytes are stored: for an unknown drive the product of the registers means
  // nothing.
  if (space.sectors_per_cluster == kInvalidDriveSectors) return unknown_drive_dialog(installer);
  state.free_bytes = space.free_bytes;
  // With clusters of 4 x 512 bytes, 415 free ones make 849920 and stop here, 416 make 851968 and
  // pass. The screen does not return, so the status row appears only when there is room.
  if (kNeededFreeBytes > state.free_bytes) not_enough_space_screen(installer);
  show_installation_status(installer);
  return DriveChoice::chosen;
}

}  // namespace korvanta
