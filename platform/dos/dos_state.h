// DOS's part of the shared machine: which host folder each drive letter
// names, the current drive and folders, the open file handles and the
// remembered critical error. Plain data only (it lies in the shared mapping):
// fixed-size arrays, no pointers.
#pragma once

#include <cstdint>

namespace korvanta {

inline constexpr int kDriveCount = 26;  // A: to Z:
inline constexpr uint8_t kDriveA = 0;
inline constexpr uint8_t kDriveB = 1;
inline constexpr uint8_t kDriveC = 2;
inline constexpr uint8_t kDriveZ = 25;
inline constexpr int kHostFolderBytes = 4096;
// A current folder as DOS keeps it: up to 63 characters after "C:\".
inline constexpr int kDosFolderChars = 63;
inline constexpr int kDosHandleCount = 20;
// Handles 0-4 are DOS's standard devices; files get the numbers after them.
inline constexpr uint16_t kFirstFileHandle = 5;

enum class DriveKind : uint8_t {
  unmapped,
  folder,  // a host folder
  tools,   // the read-only virtual drive holding the platform's tools
  image,   // a FAT12 or FAT16 disk image file, read-only (host_folder is its path)
};

enum class DiskFormat : uint8_t { hard_disk, diskette_360k, diskette_720k, diskette_1200k, diskette_1440k };

enum class FaultKind : uint8_t { none, not_ready, media_error, write_protected, disk_full };

// A fault injected into a drive. Without a window it holds for everything
// done on the drive; with one, only for the opens (and creates) of files
// numbered first_open to last_open, counted from 1, and what is done through
// the handles they give.
struct DriveFault {
  FaultKind kind;
  bool windowed;
  uint32_t first_open;
  uint32_t last_open;
};

struct DriveEntry {
  DriveKind kind;
  DiskFormat format;
  bool free_bytes_set;  // the free space is configured, not the host's
  uint64_t free_bytes;  // configured: what the drive reports and accepts at the start
  uint64_t used_bytes;  // taken from free_bytes by writes since then
  DriveFault fault;
  uint32_t open_count;  // opens and creates of files so far
  char host_folder[kHostFolderBytes];
  char current_folder[kDosFolderChars + 1];  // "KORVANTA\SUB"; empty at the root
};

enum class DosAccess : uint8_t { read, write, read_write };

enum class DosDevice : uint8_t { none, nul, console, aux, printer };

struct HandleEntry {
  bool in_use;
  DosAccess access;
  DosDevice device;  // none for a file
  uint8_t drive;
  bool write_protected;  // writes through it give critical error 0
  bool media_error;      // reads and writes give a read or write fault
  bool no_room;          // the disk is full for writes through it
  bool replacement;      // a copy beside its target (dos_create_replacement)
  int32_t host_fd;       // -1 for a device; kept open across exec
  int32_t owner_pid;     // the program that opened it
  uint32_t open_number;  // which open of its drive made it
};

struct DosState {
  DriveEntry drives[kDriveCount];
  HandleEntry handles[kDosHandleCount];
  uint8_t current_drive;  // 0 = A:
  bool critical_pending;  // a critical error was remembered
  uint8_t critical_code;
  uint8_t critical_drive;
};

}  // namespace korvanta
