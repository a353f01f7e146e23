// How the installer opens its one file number, and what it asks of the
// target drive's folders and files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace korvanta {

// Opens `name` as the installer's file number. A step the trap abandoned
// may have left that number open; it is closed first, so the next open
// never fails for that.
void open_afresh(Console& console, std::string_view name, FileMode mode);

// True when `folder` ("C:\KORVANTA") exists as a folder: its NUL device
// opens. A file of that name, or no entry at all, gives false. Raises
// nothing.
bool folder_exists(Console& console, std::string_view folder);

// The length of the file `path` names; nothing when it cannot be opened.
// Raises nothing; leaves the file number closed.
std::optional<uint32_t> file_size(Console& console, std::string_view path);

}  // namespace korvanta
