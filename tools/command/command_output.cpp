/*
 * Sends a command's bytes to the screen or to a DOS handle. open_redirection opens the target by
 * name first and then asks the handle which device it reached, so device names need no parsing
 * here. The output it hands back owns the handle if one is still needed, and FileOutput closes it
 * in its destructor.
 */
#include "tools/command/command_output.h"

#include <span>

#include "platform/bios/video.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_string_output.h"

namespace korvanta {
namespace {

constexpr int kTabColumns = 8;

}  // namespace

void CommandOutput::line(std::string_view text) {
  write(text);
  write("\r\n");
}

void ScreenOutput::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t tab = bytes.find('\t');
    dos_write_console(machine_, bytes.substr(0, tab));
    if (tab == std::string_view::npos) return;
    // Asked only after the text before the tab is written, since that text moves the cursor. At
    // column 10 this gives 6 blanks, at column 8 a full 8.
    const int column = cursor_position(machine_).column;
    dos_write_console(machine_, std::string(static_cast<size_t>(kTabColumns - column % kTabColumns), ' '));
    bytes.remove_prefix(tab + 1);
  }
}

FileOutput::~FileOutput() { dos_close(dos_, handle_); }

void FileOutput::write(std::string_view bytes) {
  uint32_t count = 0;
  dos_write(dos_, handle_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
            count);
}

uint16_t open_redirection(Machine& machine, DosState& dos, std::string_view target, bool append,
                          std::unique_ptr<CommandOutput>& output) {
  uint16_t handle = 0;
  // Starting from "not found" sends a plain ">" straight to dos_create; with `append`, only a
  // missing file gets there, and another failure is returned.
  uint16_t code = dos_code::kFileNotFound;
  if (append) code = dos_open(dos, target, DosAccess::write, handle);
  if (code == dos_code::kFileNotFound) code = dos_create(dos, target, false, handle);
  if (code != dos_code::kOk) return code;
  switch (dos_handle_device(dos, handle)) {
    case DosDevice::console:
      dos_close(dos, handle);
      output = std::make_unique<ScreenOutput>(machine);
      return dos_code::kOk;
    case DosDevice::nul:
      dos_close(dos, handle);
      output = std::make_unique<NulOutput>();
      return dos_code::kOk;
    case DosDevice::aux:
    case DosDevice::printer: {
      // A port is asked first, as writing to it would find it: the command
      // does not run with its output lost where no device is attached.
      uint32_t count = 0;
      const uint16_t readiness = dos_write(dos, handle, {}, count);
      if (readiness != dos_code::kOk) {
        dos_close(dos, handle);
        return readiness;
      }
      break;
    }
    default:
      break;
  }
  // Without the seek an existing file would be written from its start, over its old contents.
  if (append) {
    uint32_t position = 0;
    dos_seek(dos, handle, 0, SeekOrigin::end, position);
  }
  output = std::make_unique<FileOutput>(dos, handle);
  return dos_code::kOk;
}

}  // namespace korvanta
