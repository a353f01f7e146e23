#include "tools/command/folder_commands.h"

#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "tools/command/command_line.h"
#include "tools/command/dos_messages.h"
#include "tools/command/messages.h"

namespace korvanta {
namespace {

constexpr uint8_t kCtrlZ = 0x1A;  // DOS's end-of-text mark
constexpr size_t kTypeChunkBytes = 4096;

// The range test must come first, because `drive` then indexes dos.drives.
bool is_mapped(const DosState& dos, uint8_t drive) {
  return drive < kDriveCount && dos.drives[drive].kind != DriveKind::unmapped;
}

// "X:" alone, upper or lower case: the drive number, else -1.
int bare_drive(std::string_view path) {
  // "c:" gives 'C' - 'A' = 2. "C:\" has three characters and gives -1, so CD treats it as a path
  // to change to.
  if (path.size() != 2 || path[1] != ':') return -1;
  const char letter = to_upper_ascii(path.substr(0, 1))[0];
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

}  // namespace

std::string current_folder_text(const DosState& dos, uint8_t drive) {
  std::string text(1, static_cast<char>('A' + drive));
  text += ":\\";
  text += dos_current_folder(dos, drive);
  return text;
}

CommandStatus run_change_directory(DosState& dos, std::string_view path, CommandOutput& report, CommandOutput& screen) {
  const int drive = path.empty() ? dos.current_drive : bare_drive(path);
  if (path.empty() || drive >= 0) {
    if (drive < 0 || !is_mapped(dos, static_cast<uint8_t>(drive))) {
      screen.line(message::kInvalidDrive);
      return CommandStatus::of_dos_code(dos, dos_code::kInvalidDrive);
    }
    report.line(current_folder_text(dos, static_cast<uint8_t>(drive)));
    return CommandStatus::success();
  }
  const uint16_t code = dos_change_folder(dos, path);
  if (code == dos_code::kOk) return CommandStatus::success();
  if (code == dos_code::kInvalidDrive || code == dos_code::kFailOnCritical) return report_failure(dos, code, screen);
  screen.line(message::kInvalidDirectory);
  return CommandStatus::of_dos_code(dos, code);
}

CommandStatus run_change_drive(DosState& dos, char drive_letter, CommandOutput& screen) {
  const int drive = drive_letter - 'A';
  if (drive < 0 || drive >= kDriveCount || !dos_select_drive(dos, static_cast<uint8_t>(drive))) {
    screen.line(message::kInvalidDrive);
    return CommandStatus::of_dos_code(dos, dos_code::kInvalidDrive);
  }
  return CommandStatus::success();
}

CommandStatus run_make_directory(DosState& dos, std::string_view path, CommandOutput& screen) {
  const uint16_t code = dos_make_folder(dos, path);
  if (code == dos_code::kOk) return CommandStatus::success();
  if (code == dos_code::kInvalidDrive || code == dos_code::kFailOnCritical) return report_failure(dos, code, screen);
  screen.line(message::kCannotMakeDirectory);
  return CommandStatus::of_dos_code(dos, code);
}

CommandStatus run_remove_directory(DosState& dos, std::string_view path, CommandOutput& screen) {
  const uint16_t code = dos_remove_folder(dos, path);
  if (code == dos_code::kOk) return CommandStatus::success();
  if (code == dos_code::kInvalidDrive || code == dos_code::kFailOnCritical) return report_failure(dos, code, screen);
  screen.line(code == dos_code::kCurrentDirectory ? message::kCannotRemoveCurrent : message::kCannotRemoveDirectory);
  return CommandStatus::of_dos_code(dos, code);
}

CommandStatus run_type(DosState& dos, std::string_view path, CommandOutput& report, CommandOutput& screen) {
  uint16_t handle = 0;
  uint16_t code = has_wildcard(path) ? dos_code::kFileNotFound : dos_open(dos, path, DosAccess::read, handle);
  if (code != dos_code::kOk) return report_not_found(dos, code, path, screen);
  std::vector<uint8_t> buffer(kTypeChunkBytes);
  bool ended = false;
  while (!ended) {
    uint32_t got = 0;
    code = dos_read(dos, handle, buffer, got);
    if (code != dos_code::kOk || got == 0) break;
    std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), got);
    if (const size_t end = bytes.find(static_cast<char>(kCtrlZ)); end != std::string_view::npos) {
      bytes = bytes.substr(0, end);
      ended = true;
    }
    report.write(bytes);
  }
  dos_close(dos, handle);
  if (code != dos_code::kOk) return report_failure(dos, code, screen);
  return CommandStatus::success();
}

}  // namespace korvanta
