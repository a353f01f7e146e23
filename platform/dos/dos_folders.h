// Folders and names on the mapped drives, with DOS's answers: make, remove
// and change folders, delete files, list a folder, ask after a name, select
// the current drive. Each call returns 0 or a DOS code; a device error is
// remembered as a critical error and the call returns 83.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"

namespace korvanta {

// DOS function 39h. An existing name, the root or a device name: 5; a
// missing parent: 3; a write-protected drive: critical error 0.
uint16_t dos_make_folder(DosState& state, std::string_view path);

// DOS function 3Ah. Missing or not a folder: 3; not empty, or the root: 5;
// the current folder of its drive (or a folder above it): 16.
uint16_t dos_remove_folder(DosState& state, std::string_view path);

// DOS function 3Bh: the named folder becomes the current folder of the
// drive the path names (the current drive when it names none).
uint16_t dos_change_folder(DosState& state, std::string_view path);

// DOS function 41h. Missing: 2; a read-only file, a folder or a device: 5.
uint16_t dos_delete_file(DosState& state, std::string_view path);

// The current folder of a drive as DOS function 47h gives it: "KORVANTA\SUB",
// empty at the root.
std::string dos_current_folder(const DosState& state, uint8_t drive);

// DOS function 0Eh: makes a mapped drive current; false (and nothing
// changed) for a drive that is not mapped.
bool dos_select_drive(DosState& state, uint8_t drive);

struct DosFileInfo {
  bool is_folder = false;
  bool read_only = false;
  DosDevice device = DosDevice::none;
  uint32_t size_bytes = 0;
  uint16_t dos_date = 0;  // (year - 1980) << 9 | month << 5 | day
  uint16_t dos_time = 0;  // hours << 11 | minutes << 5 | seconds / 2
};

// What a name is: 2 when the file is missing, 3 when its folder is. A drive's
// root is a folder; a device name is a device.
uint16_t dos_file_info(DosState& state, std::string_view path, DosFileInfo& info);

struct DosDirEntry {
  std::string name;  // "KORVANTA.EXE"
  DosFileInfo info;
};

// The entries of a folder that match a search pattern, as the directory
// search (DOS functions 4Eh/4Fh) and the interpreter's DIR see them:
// `pattern_path` is a folder and a pattern ("C:\KORVANTA\*.*", "*.DAT").
// Sorted by name; "." and ".." are not listed; host names DOS cannot see
// (longer than 8.3, links, special files) are left out. A missing folder: 3.
// On a disk image: in the folder's own order, as DOS lists a disk, without
// hidden and system files.
uint16_t dos_list_folder(DosState& state, std::string_view pattern_path, std::vector<DosDirEntry>& entries);

// The host file an existing DOS file is, for starting a program from it.
// Same codes as dos_file_info; a folder or a device: 5; anything on a disk
// image, which holds no host files: 5.
uint16_t dos_host_path(DosState& state, std::string_view path, std::string& host_path);

// The volume label DIR shows for a drive (0 = A:): a disk image's own;
// empty when it has none, and for a folder drive.
std::string dos_volume_label(const DosState& state, uint8_t drive);

}  // namespace korvanta
