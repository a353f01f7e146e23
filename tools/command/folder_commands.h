// The interpreter's commands for drives, folders and file contents: CD,
// a drive change ("C:"), MD, RD, DIR and TYPE. Each returns how it ended;
// what it shows goes to `report`, what went wrong to `screen`.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"
#include "tools/command/command_output.h"
#include "tools/command/command_status.h"

namespace korvanta {

// The current folder as the prompt and CD show it: "C:\KORVANTA".
std::string current_folder_text(const DosState& dos, uint8_t drive);

// CD alone shows the current folder, CD X: that of drive X, CD PATH makes
// PATH the current folder of the drive it names.
CommandStatus run_change_directory(DosState& dos, std::string_view path, CommandOutput& report, CommandOutput& screen);

// "C:": makes a mapped drive the current drive.
CommandStatus run_change_drive(DosState& dos, char drive_letter, CommandOutput& screen);

// MD PATH: makes the one folder PATH names, in a folder that exists.
CommandStatus run_make_directory(DosState& dos, std::string_view path, CommandOutput& screen);

// RD PATH: removes the empty folder PATH names; never the root, the
// current folder of its drive or a folder above it.
CommandStatus run_remove_directory(DosState& dos, std::string_view path, CommandOutput& screen);

struct DirOptions {
  bool wide = false;                   // /W: five names a row
  bool pause = false;                  // /P: waits after each screen
  std::function<void()> wait_for_key;  // for /P: shows nothing, waits for a key
};

// DIR [PATH]: the matching names with sizes and dates, the count and the
// free space. A folder lists its contents; a name without an extension
// stands for every extension.
CommandStatus run_dir(DosState& dos, std::string_view path, const DirOptions& options, CommandOutput& report,
                      CommandOutput& screen);

// TYPE FILE: the file's bytes up to its end or its first Ctrl-Z.
CommandStatus run_type(DosState& dos, std::string_view path, CommandOutput& report, CommandOutput& screen);

}  // namespace korvanta
