/*
 * Works out how big a drive looks to a DOS program and hands the numbers back in the two reply
 * layouts. DOS's drive number first becomes an index; then one geometry is built for that drive,
 * from its disk image, the diskette table, its configured free space or the host's statvfs; last,
 * the geometry is copied into the reply. If either of the first two steps fails, sectors per
 * cluster is all ones and the reply's other fields stay zero. No geometry is kept between calls,
 * so the host is asked again each time for a folder.
 */
#include "platform/dos/dos_space.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <iterator>

#include "platform/dos/detail/dos_faults.h"
#include "platform/dos/detail/dos_image_drive.h"
#include "platform/dos/detail/dos_room.h"

namespace korvanta {
namespace {

constexpr uint16_t kSectorBytes = 512;
constexpr uint64_t kMostClusters = 65535;
constexpr uint64_t kMostClusterBytes = 32768;
constexpr uint64_t kMostSectorsPerCluster = kMostClusterBytes / kSectorBytes;
constexpr uint8_t kMediaHardDisk = 0xF8;

struct DisketteFormat {
  DiskFormat format;
  uint16_t sectors_per_cluster;
  uint16_t total_clusters;  // the data area
  uint8_t media_id;
};

// Hard disks have no row, so a failed search here sends drive_geometry on to compute a size. 354
// clusters of 2 sectors are 362496 bytes.
constexpr DisketteFormat kDiskettes[] = {
    {DiskFormat::diskette_360k, 2, 354, 0xFD},
    {DiskFormat::diskette_720k, 2, 713, 0xF9},
    {DiskFormat::diskette_1200k, 1, 2371, 0xF9},
    {DiskFormat::diskette_1440k, 1, 2847, 0xF0},
};

// The host's size of the drive's folder; false when the folder is missing.
bool host_sizes(const DriveEntry& drive, uint64_t& total_bytes, uint64_t& free_bytes) {
  struct statvfs info {};
  if (statvfs(drive.host_folder, &info) != 0) return false;
  // statvfs counts blocks in units of f_frsize, not f_bsize; f_bavail below leaves out blocks
  // reserved for privileged users.
  total_bytes = uint64_t{info.f_blocks} * info.f_frsize;
  free_bytes = uint64_t{info.f_bavail} * info.f_frsize;
  return true;
}

// 0 becomes the current drive, 3 becomes index 2 (C:), 26 is Z: and 27 is refused. The current
// drive is passed on as stored; drive_geometry checks its range.
bool valid_drive_number(const DosState& state, uint8_t drive_number, uint8_t& drive) {
  if (drive_number > kDriveCount) return false;
  drive = drive_number == 0 ? state.current_drive : static_cast<uint8_t>(drive_number - 1);
  return true;
}

}  // namespace

DriveGeometry hard_disk_geometry(uint64_t total_bytes, uint64_t free_bytes) {
  // The one cap on every hard disk, configured or the host's: within it
  // 64 sectors per cluster keep both counts at 65535 or fewer.
  total_bytes = std::min(total_bytes, kFat16MostBytes);
  // Free space above the total would give more free clusters than the disk has.
  free_bytes = std::min(free_bytes, total_bytes);
  uint16_t sectors = 1;
  // 104857600 bytes give 204800, 102400 and then 51200 clusters, so the loop stops at 4 sectors.
  // At 64 it stops untested, and the cap above is what makes the casts below fit.
  while (sectors < kMostSectorsPerCluster && total_bytes / (uint64_t{kSectorBytes} * sectors) > kMostClusters) {
    sectors = static_cast<uint16_t>(sectors * 2);
  }
  uint64_t cluster_bytes = uint64_t{kSectorBytes} * sectors;
  DriveGeometry geometry;
  geometry.bytes_per_sector = kSectorBytes;
  geometry.sectors_per_cluster = sectors;
  geometry.total_clusters = static_cast<uint16_t>(total_bytes / cluster_bytes);
  geometry.free_clusters = static_cast<uint16_t>(free_bytes / cluster_bytes);
  geometry.media_id = kMediaHardDisk;
  return geometry;
}

DriveGeometry configured_disk_geometry(uint64_t capacity_bytes, uint64_t free_bytes) {
  // Beyond the largest FAT16 disk no geometry fits: hard_disk_geometry caps it.
  free_bytes = std::min(free_bytes, capacity_bytes);
  // Halving runs from 512 down to 1, so the largest sector that divides the capacity and leads to
  // a fitting cluster count wins. A capacity of zero matches at once, with no clusters.
  for (uint64_t sector_bytes = kSectorBytes; sector_bytes >= 1; sector_bytes /= 2) {
    if (capacity_bytes % sector_bytes != 0) continue;
    uint64_t sectors = capacity_bytes / sector_bytes;
    for (uint64_t per_cluster = 1; per_cluster <= kMostSectorsPerCluster; per_cluster *= 2) {
      // If one power of two leaves a remainder, larger ones do too, so this size is given up. Too
      // many clusters is different: a larger cluster may still fit.
      if (sectors % per_cluster != 0) break;
      if (sectors / per_cluster > kMostClusters) continue;
      uint64_t cluster_bytes = sector_bytes * per_cluster;
      DriveGeometry geometry;
      geometry.bytes_per_sector = static_cast<uint16_t>(sector_bytes);
      geometry.sectors_per_cluster = static_cast<uint16_t>(per_cluster);
      geometry.total_clusters = static_cast<uint16_t>(sectors / per_cluster);
      geometry.free_clusters = static_cast<uint16_t>(free_bytes / cluster_bytes);
      geometry.media_id = kMediaHardDisk;
      return geometry;
    }
  }
  // 100000000 bytes is 256 times an odd 390625, so no exact cluster exceeds 256 bytes and the
  // count stays too high. It is shown as 48828 clusters of 2048 bytes.
  return hard_disk_geometry(capacity_bytes, free_bytes);
}

bool drive_geometry(const DosState& state, uint8_t drive, DriveGeometry& geometry) {
  geometry = DriveGeometry{};
  if (drive >= kDriveCount) return false;
  const DriveEntry& entry = state.drives[drive];
  if (entry.kind == DriveKind::unmapped || detail::fault_always(entry, FaultKind::not_ready)) return false;
  if (entry.kind == DriveKind::image) {
    const detail::ImageDriveCalls* image = detail::image_drive_at(state, drive);
    return image != nullptr && image->geometry(entry, geometry);
  }
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  if (!host_sizes(entry, total_bytes, free_bytes)) return false;  // the folder is missing: not ready
  // This replaces the host's figure, yet the statvfs above must still succeed: a configured drive
  // without its folder is not ready.
  if (entry.free_bytes_set) free_bytes = detail::room_left(entry);
  // The tools drive is read-only: nothing can be written to it.
  if (entry.kind == DriveKind::tools || detail::fault_always(entry, FaultKind::disk_full)) free_bytes = 0;

  const auto* diskette = std::find_if(std::begin(kDiskettes), std::end(kDiskettes),
                                      [&](const DisketteFormat& f) { return f.format == entry.format; });
  if (diskette != std::end(kDiskettes)) {
    uint64_t cluster_bytes = uint64_t{kSectorBytes} * diskette->sectors_per_cluster;
    geometry.bytes_per_sector = kSectorBytes;
    geometry.sectors_per_cluster = diskette->sectors_per_cluster;
    geometry.total_clusters = diskette->total_clusters;
    // The host may have far more room than a diskette holds. The minimum is taken in 64 bits,
    // because narrowing first could wrap a large count to a small one.
    geometry.free_clusters =
        static_cast<uint16_t>(std::min<uint64_t>(diskette->total_clusters, free_bytes / cluster_bytes));
    geometry.media_id = diskette->media_id;
    return true;
  }
  // The configured starting amount serves as the capacity, so the total stays fixed while the free
  // count follows what is left.
  geometry = entry.free_bytes_set ? configured_disk_geometry(entry.free_bytes, free_bytes)
                                  : hard_disk_geometry(total_bytes, free_bytes);
  return true;
}

FreeSpaceReply dos_free_space(const DosState& state, uint8_t drive_number) {
  FreeSpaceReply reply;
  uint8_t drive = 0;
  DriveGeometry geometry;
  if (!valid_drive_number(state, drive_number, drive) || !drive_geometry(state, drive, geometry)) {
    reply.sectors_per_cluster = 0xFFFF;
    return reply;
  }
  reply.sectors_per_cluster = geometry.sectors_per_cluster;
  reply.free_clusters = geometry.free_clusters;
  reply.bytes_per_sector = geometry.bytes_per_sector;
  reply.total_clusters = geometry.total_clusters;
  return reply;
}

AllocationReply dos_allocation_info(const DosState& state, uint8_t drive_number) {
  AllocationReply reply;
  uint8_t drive = 0;
  DriveGeometry geometry;
  if (!valid_drive_number(state, drive_number, drive) || !drive_geometry(state, drive, geometry)) {
    reply.sectors_per_cluster = 0xFF;
    return reply;
  }
  // Diskettes and hard disks have at most 64 sectors per cluster here, so for them the byte holds
  // the value and cannot be confused with FFh.
  reply.sectors_per_cluster = static_cast<uint8_t>(geometry.sectors_per_cluster);
  reply.bytes_per_sector = geometry.bytes_per_sector;
  reply.total_clusters = geometry.total_clusters;
  reply.media_id = geometry.media_id;
  return reply;
}

}  // namespace korvanta
