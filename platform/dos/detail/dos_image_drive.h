// The DOS calls on a drive that is a FAT12 or FAT16 disk image: the answers
// a folder drive gives, from the image (platform/dos/fat_image.h), and for
// everything that would change the disk the answer of a write-protected
// diskette. The public DOS calls hand a path over when image_drive_for
// gives the calls. Internal to the DOS files and folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_space.h"
#include "platform/dos/dos_state.h"

namespace korvanta::detail {

// Each answers as the DOS call of its name does on a folder drive, with
// the same codes.
struct ImageDriveCalls {
  // True when the host file `path` is a FAT12 or FAT16 image; else `fault`
  // says why not.
  bool (*recognize)(const std::string& path, std::string& fault);
  // Opens a file as dos_open does: its bytes are copied into a sealed
  // memory file whose descriptor the handle holds, so reading, positioning,
  // closing and a hand-over's exec work as for a host file. The handle is
  // write-protected: writing through it gives critical error 0. With
  // `create` (dos_create): critical error 0 once the path is checked. A
  // device name gives a device handle.
  uint16_t (*open)(DosState& state, std::string_view path, DosAccess access, bool create, uint16_t& handle);
  uint16_t (*make_folder)(DosState& state, std::string_view path);
  uint16_t (*remove_folder)(DosState& state, std::string_view path);
  uint16_t (*change_folder)(DosState& state, std::string_view path);
  uint16_t (*delete_file)(DosState& state, std::string_view path);
  uint16_t (*rename_file)(DosState& state, std::string_view from, std::string_view to);
  uint16_t (*file_info)(DosState& state, std::string_view path, DosFileInfo& info);
  // In the folder's own order, as DOS lists a disk; hidden and system
  // files are not listed (they open by name).
  uint16_t (*list_folder)(DosState& state, std::string_view pattern_path, std::vector<DosDirEntry>& entries);
  // The image's own geometry and the free clusters of its first FAT; false
  // when the image cannot be read now (not ready).
  bool (*geometry)(const DriveEntry& drive, DriveGeometry& geometry);
  // The image's volume label; empty when it has none or cannot be read.
  std::string (*volume_label)(const DriveEntry& drive);
};

// The calls of a program that reads disk images: one that links the
// object library image_drives (platform/CMakeLists.txt), which registers
// them as the program starts. Null in any other (the delivered modules,
// whose sizes the manifest fixes): a drive that is an image is then
// refused by the folder drive's code (open_drive_root: DOS error 5).
const ImageDriveCalls* image_drive_calls();
void register_image_drive_calls(const ImageDriveCalls* calls);

// The calls for `drive` when it is a disk image and this program reads
// images; null otherwise.
const ImageDriveCalls* image_drive_at(const DosState& state, uint8_t drive);
// The same for the drive `path` names: its drive letter, else the current drive.
const ImageDriveCalls* image_drive_for(const DosState& state, std::string_view path);

}  // namespace korvanta::detail
