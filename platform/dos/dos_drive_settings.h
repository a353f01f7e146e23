// The values of the drive settings as the configuration file and the
// environment write them: a fault ("not_ready:3-3"), a byte count, a disk
// format ("1200k", "hard").
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_state.h"

namespace korvanta {

// "none", or a kind (not_ready, media_error, write_protected, disk_full)
// with an optional window of opens: ":3" the third only, ":3-5" the third to
// the fifth, ":3-" the third and every later one. False for anything else.
bool parse_drive_fault(std::string_view text, DriveFault& fault);

// Decimal digits only, at most 2^63 - 1.
bool parse_byte_count(std::string_view text, uint64_t& bytes);

// True for a host folder that is the kernel's, not files: /proc, /sys or
// /dev or a folder inside one, or any folder of a proc or sys file system
// mounted elsewhere. Reading there can block for ever or never end, so no
// drive may map one. `folder` is absolute with its links resolved.
bool is_system_folder(std::string_view folder);

// "hard", "360k", "720k", "1200k" or "1440k".
bool parse_disk_format(std::string_view text, DiskFormat& format);

}  // namespace korvanta
