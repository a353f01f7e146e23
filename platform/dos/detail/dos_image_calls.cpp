// The DOS calls on a drive that is a disk image, and their registration:
// linked (as the object library image_drives) into the programs that read
// images, whose start makes image_drive_at give them.
#include "platform/dos/detail/dos_image_drive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/ascii_case.h"
#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_handles.h"
#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/fat_image.h"

namespace korvanta::detail {
namespace {

// Says a fault of an image once in this process: a program that meets it
// again (the installer verifying twice, DIR after DIR) gets its DOS error
// each time, and the person one line.
void say_once(const DriveEntry& drive, std::string_view kind, const std::string& fault) {
  static std::mutex said_lock;
  static auto* said = new std::set<std::string>();  // never destroyed: no exit-time work
  const std::string line = std::string(drive.host_folder) + ": disk image " + std::string(kind) + ": " + fault + "\n";
  {
    const std::lock_guard<std::mutex> hold(said_lock);
    if (!said->insert(line).second) return;
  }
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// A fault the image met, as DOS meets a disk it cannot read: a critical
// error (sector not found for a contradiction, read fault for the host's
// failure) and one line on stderr.
uint16_t image_fault(DosState& state, uint8_t drive, const FatImage& image, FatResult result) {
  if (result == FatResult::unreadable) {
    say_once(state.drives[drive], "unreadable", image.fault());
    return record_critical(state, drive, critical_code::kReadFault);
  }
  say_once(state.drives[drive], "damaged", image.fault());
  return record_critical(state, drive, critical_code::kSectorNotFound);
}

// The drive's image for one call, read afresh: it may have been replaced
// since the last. Null when it is gone (not ready, as a missing folder is:
// `fault` empty) or is no FAT image now (`fault` says why).
std::unique_ptr<FatImage> load(const DriveEntry& drive, std::string& fault) {
  fault.clear();
  const int fd = open(drive.host_folder, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  std::unique_ptr<FileImageBytes> bytes = FileImageBytes::adopt(fd);
  if (!bytes) return nullptr;
  return FatImage::open(std::move(bytes), fault);
}

uint16_t open_image(DosState& state, uint8_t drive, std::unique_ptr<FatImage>& image) {
  const DriveEntry& entry = state.drives[drive];
  if (fault_always(entry, FaultKind::not_ready)) return record_critical(state, drive, critical_code::kNotReady);
  std::string fault;
  image = load(entry, fault);
  if (image) return dos_code::kOk;
  if (fault.empty()) return record_critical(state, drive, critical_code::kNotReady);
  say_once(entry, "damaged", fault);
  return record_critical(state, drive, critical_code::kUnknownMedia);
}

// Where a path leads on the image: its folder and, when it names one, the
// entry of its leaf.
struct ImagePlace {
  DosPathParts parts;
  std::unique_ptr<FatImage> image;  // null for a device name with no folder before it
  std::optional<FatEntry> folder;   // empty: the root
  std::optional<FatEntry> leaf;     // the leaf's entry when it exists
};

// Walks the folders of the parsed path on the image and finds its leaf.
// 0, or the code: 3 for a missing folder; a device name is checked only
// for its folders, and a pattern (`wildcards`) is not looked up.
uint16_t walk(DosState& state, ImagePlace& place, bool wildcards) {
  const DosPathParts& parts = place.parts;
  if (parts.device != DosDevice::none && parts.folders.empty()) return dos_code::kOk;
  if (uint16_t code = open_image(state, parts.drive, place.image); code != dos_code::kOk) return code;
  const FatImage& image = *place.image;
  FatResult result = image.walk(parts.folders, place.folder);
  if (result == FatResult::missing) return dos_code::kPathNotFound;
  if (result != FatResult::ok) return image_fault(state, parts.drive, image, result);
  if (parts.device != DosDevice::none || parts.leaf.empty() || wildcards) return dos_code::kOk;
  FatEntry entry;
  result = image.find(place.folder ? &*place.folder : nullptr, parts.leaf, entry);
  if (result == FatResult::ok) place.leaf = std::move(entry);
  if (result != FatResult::ok && result != FatResult::missing) {
    return image_fault(state, parts.drive, image, result);
  }
  return dos_code::kOk;
}

uint16_t locate(DosState& state, std::string_view path, ImagePlace& place, bool wildcards = false) {
  if (uint16_t code = parse_dos_path(state, path, place.parts, wildcards); code != dos_code::kOk) return code;
  return walk(state, place, wildcards);
}

bool read_only(const FatEntry& entry) { return (entry.attributes & fat_attribute::kReadOnly) != 0; }

uint16_t write_protected(DosState& state, uint8_t drive) {
  return record_critical(state, drive, critical_code::kWriteProtected);
}

void describe(const FatEntry& entry, DosFileInfo& info) {
  info.is_folder = entry.is_folder();
  info.read_only = read_only(entry);
  info.size_bytes = entry.size_bytes;
  info.dos_date = entry.dos_date;
  info.dos_time = entry.dos_time;
}

// The host time of a DOS date and time, in local time as the folder drives
// read theirs, so a copy on a folder drive shows the same date.
timespec host_time(uint16_t dos_date, uint16_t dos_time) {
  tm local{};
  local.tm_year = 80 + (dos_date >> 9);
  local.tm_mon = ((dos_date >> 5) & 15) - 1;
  local.tm_mday = dos_date & 31;
  local.tm_hour = dos_time >> 11;
  local.tm_min = (dos_time >> 5) & 63;
  local.tm_sec = (dos_time & 31) * 2;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  return timespec{when == static_cast<time_t>(-1) ? 0 : when, 0};
}

// The file's bytes in a sealed memory file, its mode and time those of the
// entry; -1 with the code in `code`.
int copy_out(DosState& state, uint8_t drive, const FatImage& image, const FatEntry& entry, uint16_t& code) {
  const int fd = memfd_create(entry.name.c_str(), MFD_ALLOW_SEALING);  // inherited across exec
  if (fd < 0) {
    code = errno == EMFILE || errno == ENFILE ? dos_code::kTooManyOpenFiles : dos_code::kNotEnoughMemory;
    return -1;
  }
  bool host_failed = false;
  const FatResult result = image.read_file(entry, [&](std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        host_failed = true;
        return false;
      }
      done += static_cast<size_t>(put);
    }
    return true;
  });
  if (result != FatResult::ok) {
    close(fd);
    code = host_failed ? dos_code::kNotEnoughMemory : image_fault(state, drive, image, result);
    return -1;
  }
  fchmod(fd, read_only(entry) ? 0444 : 0644);
  const timespec when = host_time(entry.dos_date, entry.dos_time);
  const timespec times[2] = {when, when};
  futimens(fd, times);
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  lseek(fd, 0, SEEK_SET);
  code = dos_code::kOk;
  return fd;
}

uint16_t image_open(DosState& state, std::string_view path, DosAccess access, bool create, uint16_t& handle) {
  ImagePlace place;
  if (uint16_t code = parse_dos_path(state, path, place.parts); code != dos_code::kOk) return code;
  const uint8_t drive_number = place.parts.drive;
  DriveEntry& drive = state.drives[drive_number];
  HandleEntry entry{};
  entry.access = create ? DosAccess::read_write : access;
  entry.drive = drive_number;
  entry.host_fd = -1;
  if (place.parts.device == DosDevice::none) {
    entry.open_number = ++drive.open_count;
    if (fault_for_open(drive, FaultKind::not_ready, entry.open_number)) {
      return record_critical(state, drive_number, critical_code::kNotReady);
    }
  }
  if (uint16_t code = walk(state, place, false); code != dos_code::kOk) return code;
  if (place.parts.device != DosDevice::none) {
    entry.device = place.parts.device;
    return adopt_handle(state, entry, handle);
  }
  if (place.parts.leaf.empty()) return dos_code::kAccessDenied;  // the root folder
  if (place.leaf && place.leaf->is_folder()) return dos_code::kAccessDenied;
  if (create) {
    if (place.leaf && read_only(*place.leaf)) return dos_code::kAccessDenied;
    return write_protected(state, drive_number);
  }
  if (!place.leaf) return dos_code::kFileNotFound;
  if (access != DosAccess::read && read_only(*place.leaf)) return dos_code::kAccessDenied;
  uint16_t code = dos_code::kOk;
  entry.host_fd = copy_out(state, drive_number, *place.image, *place.leaf, code);
  if (entry.host_fd < 0) return code;
  // DOS opens a file on a write-protected disk; only writing fails.
  entry.write_protected = access != DosAccess::read;
  entry.media_error = fault_for_open(drive, FaultKind::media_error, entry.open_number);
  code = adopt_handle(state, entry, handle);
  if (code != dos_code::kOk) close(entry.host_fd);
  return code;
}

uint16_t image_make_folder(DosState& state, std::string_view path) {
  ImagePlace place;
  if (uint16_t code = locate(state, path, place); code != dos_code::kOk) return code;
  const DosPathParts& parts = place.parts;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  if (joined_folders(parts, true).size() > kDosFolderChars) return dos_code::kPathNotFound;
  if (place.leaf) return dos_code::kAccessDenied;
  return write_protected(state, parts.drive);
}

uint16_t image_remove_folder(DosState& state, std::string_view path) {
  ImagePlace place;
  if (uint16_t code = locate(state, path, place); code != dos_code::kOk) return code;
  const DosPathParts& parts = place.parts;
  if (parts.device != DosDevice::none) return dos_code::kPathNotFound;
  if (parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!place.leaf || !place.leaf->is_folder()) return dos_code::kPathNotFound;
  const std::string folder = joined_folders(parts, true);
  const std::string_view current = state.drives[parts.drive].current_folder;
  if (current == folder ||
      (current.size() > folder.size() && current.starts_with(folder) && current[folder.size()] == '\\')) {
    return dos_code::kCurrentDirectory;
  }
  return write_protected(state, parts.drive);
}

uint16_t image_change_folder(DosState& state, std::string_view path) {
  ImagePlace place;
  if (uint16_t code = locate(state, path, place); code != dos_code::kOk) return code;
  const DosPathParts& parts = place.parts;
  if (parts.device != DosDevice::none) return dos_code::kPathNotFound;
  const std::string folder = joined_folders(parts, true);
  if (folder.size() > kDosFolderChars) return dos_code::kPathNotFound;
  if (!parts.leaf.empty() && (!place.leaf || !place.leaf->is_folder())) return dos_code::kPathNotFound;
  DriveEntry& drive = state.drives[parts.drive];
  folder.copy(drive.current_folder, kDosFolderChars);
  drive.current_folder[folder.size()] = '\0';
  return dos_code::kOk;
}

uint16_t image_delete_file(DosState& state, std::string_view path) {
  ImagePlace place;
  if (uint16_t code = locate(state, path, place); code != dos_code::kOk) return code;
  const DosPathParts& parts = place.parts;
  if (parts.device != DosDevice::none || parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!place.leaf) return dos_code::kFileNotFound;
  if (place.leaf->is_folder() || read_only(*place.leaf)) return dos_code::kAccessDenied;
  return write_protected(state, parts.drive);
}

uint16_t image_rename_file(DosState& state, std::string_view from, std::string_view to) {
  ImagePlace source;
  if (uint16_t code = locate(state, from, source); code != dos_code::kOk) return code;
  if (source.parts.device != DosDevice::none || source.parts.leaf.empty()) return dos_code::kAccessDenied;
  if (!source.leaf) return dos_code::kFileNotFound;
  if (source.leaf->is_folder()) return dos_code::kAccessDenied;
  ImagePlace target;
  if (uint16_t code = parse_dos_path(state, to, target.parts); code != dos_code::kOk) return code;
  if (target.parts.drive != source.parts.drive) return dos_code::kNotSameDevice;
  if (uint16_t code = walk(state, target, false); code != dos_code::kOk) return code;
  if (target.parts.device != DosDevice::none || target.parts.leaf.empty() || target.leaf) {
    return dos_code::kAccessDenied;
  }
  return write_protected(state, source.parts.drive);
}

uint16_t image_file_info(DosState& state, std::string_view path, DosFileInfo& info) {
  info = DosFileInfo{};
  ImagePlace place;
  if (uint16_t code = locate(state, path, place); code != dos_code::kOk) return code;
  if (place.parts.device != DosDevice::none) {
    info.device = place.parts.device;
    return dos_code::kOk;
  }
  if (place.parts.leaf.empty()) {
    info.is_folder = true;
    return dos_code::kOk;
  }
  if (!place.leaf) return dos_code::kFileNotFound;
  describe(*place.leaf, info);
  return dos_code::kOk;
}

uint16_t image_list_folder(DosState& state, std::string_view pattern_path, std::vector<DosDirEntry>& entries) {
  entries.clear();
  ImagePlace place;
  if (uint16_t code = locate(state, pattern_path, place, true); code != dos_code::kOk) return code;
  const DosPathParts& parts = place.parts;
  const std::string pattern = parts.leaf.empty() ? "*.*" : parts.leaf;
  if (!place.image) {
    // A device name with no folder before it names the current folder's device.
    if (uint16_t code = open_image(state, parts.drive, place.image); code != dos_code::kOk) return code;
  }
  std::vector<FatEntry> found;
  const FatResult result = place.image->list(place.folder ? &*place.folder : nullptr, found);
  if (result != FatResult::ok) return image_fault(state, parts.drive, *place.image, result);
  for (const FatEntry& item : found) {
    if ((item.attributes & (fat_attribute::kHidden | fat_attribute::kSystem)) != 0) continue;
    if (!dos_name_matches(pattern, item.name)) continue;
    DosDirEntry entry;
    entry.name = item.name;
    describe(item, entry.info);
    entries.push_back(std::move(entry));
  }
  return dos_code::kOk;
}

bool image_geometry(const DriveEntry& drive, DriveGeometry& geometry) {
  std::string fault;
  std::unique_ptr<FatImage> image = load(drive, fault);
  if (!image) {
    if (!fault.empty()) say_once(drive, "damaged", fault);
    return false;
  }
  const FatLayout& layout = image->layout();
  geometry.bytes_per_sector = layout.bytes_per_sector;
  geometry.sectors_per_cluster = layout.sectors_per_cluster;
  geometry.total_clusters = static_cast<uint16_t>(layout.clusters);
  geometry.free_clusters =
      fault_always(drive, FaultKind::disk_full) ? 0 : static_cast<uint16_t>(image->free_clusters());
  geometry.media_id = layout.media_id;
  return true;
}

std::string image_volume_label(const DriveEntry& drive) {
  std::string fault;
  std::unique_ptr<FatImage> image = load(drive, fault);
  return image ? image->volume_label() : std::string{};
}

bool image_recognize(const std::string& path, std::string& fault) {
  return open_fat_image_file(path, fault) != nullptr;
}

constexpr ImageDriveCalls kImageDriveCalls = {
    image_recognize,   image_open,      image_make_folder, image_remove_folder, image_change_folder, image_delete_file,
    image_rename_file, image_file_info, image_list_folder, image_geometry,      image_volume_label,
};

// Linked into a program, the image drive's calls are there from its start.
[[maybe_unused]] const bool kRegistered = (register_image_drive_calls(&kImageDriveCalls), true);

}  // namespace
}  // namespace korvanta::detail
