#include "installer/copy_steps.h"

#include <optional>

#include "console/error.h"
#include "installer/installer_files.h"
#include "installer/installer_screens.h"
#include "installer/installer_steps.h"
#include "installer/installer_texts.h"
#include "installer/machine_routines.h"

namespace korvanta {
namespace {

constexpr size_t kNameColumns = 12;

bool into_root(const ManifestEntry& entry) { return entry.destination == Destination::root_directory; }

// Where the copy of `entry` lands on the target drive.
std::string target_path(const ManifestEntry& entry, std::string_view letter) {
  std::string path(letter);
  path += into_root(entry) ? ":\\" : std::string(kInstallationSuffix) + "\\";
  return path + std::string(entry.name);
}

// A COPY that failed or did not finish (a signal ended it) is a failed copy
// step, whatever the target holds: a killed COPY leaves an old file of the
// right size where the new one should be. What it met, its exit status's
// DOS error, gives the error number (a full disk 61, which ends with its
// message; a device error run_command has raised already); a COPY that did
// not finish, or met nothing a number says, gives 75, which the trap
// answers with the question to repeat the step.
void confirm_command_ended(const CommandEnd& end) {
  if (end.succeeded()) return;
  constexpr int kSignalStatusBase = 128;
  const bool finished = end.stop_signal == 0 && end.exit_status < kSignalStatusBase;
  const uint16_t met = finished ? error_from_extended_code(static_cast<uint16_t>(end.exit_status)) : error::kInternal;
  raise_error(met == error::kInternal ? error::kPathFileAccess : met);
}

// The copy on the target tells too: one that is missing or of another size
// is raised as a full disk when the target has less room than the file
// needs, and as an access error otherwise.
void confirm_copied(Installer& installer, const ManifestEntry& entry) {
  const std::string& letter = installer.state.target_drive_letter;
  const std::optional<uint32_t> size = file_size(installer.console, target_path(entry, letter));
  if (size == entry.size_bytes) return;
  const FreeSpace space = query_free_space(installer.console, letter[0] - 64);
  const bool no_room = space.sectors_per_cluster != kInvalidDriveSectors && space.free_bytes < entry.size_bytes;
  raise_error(no_room ? error::kDiskFull : error::kPathFileAccess);
}

void run_copy_step(Installer& installer, int copy_step, const ManifestEntry& entry) {
  Console& console = installer.console;
  const CopyStepPlace& place = kCopyStepPlaces[static_cast<size_t>(copy_step - 1)];
  const std::string& letter = installer.state.target_drive_letter;
  console.program.set_label(place.label);

  // The source must still be there (the diskette may have been taken out).
  open_afresh(console, entry.name, FileMode::input);
  console.files.close_file(kInstallerFileNumber);

  const std::string command = copy_command_line(entry, letter);
  // The interpreter starts at the console's cursor, so whatever it writes
  // lands on the step's own row inside the frame.
  console.text.move_cursor(place.row, 2);
  confirm_command_ended(installer.run_command(command));
  confirm_copied(installer, entry);

  if (copy_step == kCopyStepClearingWorkArea) {
    clear_work_area(installer);
    clear_message_row(installer);
  }
  console.text.move_cursor(place.row, 1);
  console.text.write_text(progress_line(entry, letter));
}

}  // namespace

void show_success_screen(Installer& installer) {
  Console& console = installer.console;
  InstallerState& state = installer.state;
  play_signal_tune(console);
  console.text.set_colour(kYellow, kMagenta);
  write_at(console, 9, 2, std::string(kBoxInnerColumns, ' '));
  write_at(console, 10, 2, texts::kSuccessBand);
  write_at(console, 11, 2, std::string(kBoxInnerColumns, ' '));
  write_at(console, kMessageRow, 2,
           std::string(texts::kStartLineBefore) + state.target_drive_letter + std::string(texts::kStartLineAfter));
  console.text.set_colour(kLightGrey, kBlack);

  // DOS's drive numbers for the selection count from A: = 0.
  state.drive_number -= 1;
  select_current_drive(console, state.drive_number);
  console.files.change_directory(state.target_drive_letter + ":\\");
}

std::string copy_command_line(const ManifestEntry& entry, std::string_view letter) {
  std::string line = "COPY " + std::string(entry.name) + " " + std::string(letter);
  line += into_root(entry) ? ":\\ > NUL" : std::string(kInstallationSuffix) + "> NUL";
  return line;
}

std::string progress_line(const ManifestEntry& entry, std::string_view letter) {
  std::string name(entry.name);
  name.resize(kNameColumns, ' ');
  return std::string(texts::kProgressBefore) + name + std::string(texts::kProgressInFolder) + std::string(letter) +
         std::string(into_root(entry) ? texts::kProgressIntoRoot : texts::kProgressIntoFolder);
}

void create_installation_folder(Installer& installer) {
  Console& console = installer.console;
  console.program.set_label(label::kDirectory);
  console.files.make_directory(installer.state.installation_folder());
  write_at(console, 10, 4,
           std::string(texts::kFolderMadeBefore) + installer.state.target_drive_letter +
               std::string(texts::kFolderMadeAfter));
}

void run_copy_steps(Installer& installer, int first_step) {
  const auto order = in_copy_order(installer.manifest);
  for (int copy_step = first_step; copy_step <= kCopySteps; ++copy_step) {
    run_copy_step(installer, copy_step, order[static_cast<size_t>(copy_step - 1)]);
  }
}

}  // namespace korvanta
