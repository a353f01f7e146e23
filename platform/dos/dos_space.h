// How big the drives are, as DOS reports it: the free space (function 36h)
// and the allocation information (function 1Ch), from each drive's geometry.
// A diskette has its format's fixed geometry; a hard disk takes its size from
// the host (or from its configured free space) and is shown as a FAT16 DOS
// shows a large disk: clusters of at most 32 KiB, at most 65535 of them,
// 2 GiB less 32 KiB in all.
#pragma once

#include <cstdint>

#include "platform/dos/dos_state.h"

namespace korvanta {

// The largest disk FAT16 shows: 65535 clusters of 64 sectors of 512 bytes.
inline constexpr uint64_t kFat16MostBytes = 65535ull * 64 * 512;

struct DriveGeometry {
  uint16_t bytes_per_sector = 0;
  uint16_t sectors_per_cluster = 0;
  uint16_t total_clusters = 0;
  uint16_t free_clusters = 0;
  uint8_t media_id = 0;  // F8h hard disk; F9h, F0h, FDh diskettes
};

// Function 36h's reply: sectors per cluster FFFFh for a drive that is not
// mapped or not ready.
struct FreeSpaceReply {
  uint16_t sectors_per_cluster = 0;  // AX
  uint16_t free_clusters = 0;        // BX
  uint16_t bytes_per_sector = 0;     // CX
  uint16_t total_clusters = 0;       // DX
};

// Function 1Ch's reply: sectors per cluster FFh for a drive that is not
// mapped or not ready.
struct AllocationReply {
  uint8_t sectors_per_cluster = 0;  // AL
  uint16_t bytes_per_sector = 0;    // CX
  uint16_t total_clusters = 0;      // DX
  uint8_t media_id = 0;             // the byte at DS:BX
};

// Both take DOS's drive number: 0 the current drive, 1 A:, 2 B:, 3 C: ...
FreeSpaceReply dos_free_space(const DosState& state, uint8_t drive_number);
AllocationReply dos_allocation_info(const DosState& state, uint8_t drive_number);

// The geometry of a drive (0 = A:); false when it is not mapped or not
// ready. The free count goes down as files are written.
bool drive_geometry(const DosState& state, uint8_t drive, DriveGeometry& geometry);

// A hard disk of `total_bytes` with `free_bytes` free, as FAT16 shows it:
// 512-byte sectors, the fewest sectors per cluster (a power of two up to 64)
// that keep the clusters at 65535 or fewer, both counts capped there.
DriveGeometry hard_disk_geometry(uint64_t total_bytes, uint64_t free_bytes);

// A hard disk whose free space is configured: a geometry in which
// `capacity_bytes` is a whole number of clusters, so the drive reports
// exactly what it was given (850000 bytes are 53125 clusters of one 16-byte
// sector). Capacities no such geometry fits are shown as hard_disk_geometry
// shows them, rounded down to whole clusters.
DriveGeometry configured_disk_geometry(uint64_t capacity_bytes, uint64_t free_bytes);

}  // namespace korvanta
