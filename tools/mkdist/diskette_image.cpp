/*
 * Builds a FAT12 diskette image in memory and writes it to a host file. make_diskette_image lays
 * down the boot sector, then gives each file a root entry and a run of consecutive clusters, and
 * copies the finished first FAT over the second. The put helpers write little-endian fields at
 * byte offsets and check no bounds, so the limits are tested before they are called. diskette_time
 * supplies the one time that stamps the label, the serial number and the files, and
 * write_diskette_image puts the bytes on disk by way of a temporary.
 */
#include "tools/mkdist/diskette_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace korvanta {
namespace {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kTotalSectors = 2880;
constexpr uint32_t kReservedSectors = 1;
constexpr uint32_t kFatCount = 2;
constexpr uint32_t kSectorsPerFat = 9;
constexpr uint32_t kRootEntries = 224;
constexpr uint32_t kEntryBytes = 32;
constexpr uint32_t kRootSectors = kRootEntries * kEntryBytes / kSectorBytes;
// Sector 0 is the boot sector, 1 to 18 hold the two FATs and 19 to 32 the root folder (224 * 32 /
// 512 = 14 sectors), so data starts at sector 33.
constexpr uint32_t kFirstDataSector = kReservedSectors + kFatCount * kSectorsPerFat + kRootSectors;
constexpr uint32_t kClusters = kTotalSectors - kFirstDataSector;  // one sector each: 2847
constexpr uint8_t kMediaId = 0xF0;                                // a 3.5" 1.44 MB diskette
constexpr uint16_t kSectorsPerTrack = 18;
constexpr uint16_t kHeads = 2;
constexpr uint8_t kExtendedBootSignature = 0x29;
constexpr uint8_t kAttributeVolumeLabel = 0x08;
constexpr uint8_t kAttributeArchive = 0x20;
constexpr uint16_t kEndOfChain = 0xFFF;
constexpr const char kLabel[] = "KORVANTA   ";  // 11 bytes, blank-padded
constexpr uint32_t kBootCodeOffset = 0x3E;

// Started by a PC that boots from the diskette: says it holds no system,
// waits for a key and asks the BIOS to boot again (INT 19h). Loaded at
// 0000:7C00; the message follows the code.
constexpr uint8_t kBootCode[] = {
    0xFA,              // cli
    0x31, 0xC0,        // xor ax, ax
    0x8E, 0xD8,        // mov ds, ax
    0x8E, 0xD0,        // mov ss, ax
    0xBC, 0x00, 0x7C,  // mov sp, 7C00h
    0xFB,              // sti
    0xBE, 0x60, 0x7C,  // mov si, 7C60h: the message
    0xAC,              // next: lodsb
    0x84, 0xC0,        // test al, al
    0x74, 0x09,        // jz wait
    0xB4, 0x0E,        // mov ah, 0Eh: write the character
    0xBB, 0x07, 0x00,  // mov bx, 0007h
    0xCD, 0x10,        // int 10h
    0xEB, 0xF2,        // jmp next
    0x31, 0xC0,        // wait: xor ax, ax
    0xCD, 0x16,        // int 16h: read a key
    0xCD, 0x19,        // int 19h: boot again
};
// The code loads si with the fixed address 7C60h, which is 7C00h + 60h. If the code changes
// length, that operand and this check must change together, or the printing starts at the wrong
// byte.
static_assert(kBootCodeOffset + sizeof kBootCode == 0x60);
// German in code page 437 (ü is 81h).
constexpr char kBootMessage[] =
    "\r\nKORVANTA-Distribution: keine Systemdiskette.\r\n"
    "Diskette entnehmen und eine Taste dr\x81"
    "cken.\r\n";

void put16(std::vector<uint8_t>& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& image, size_t at, uint32_t value) {
  put16(image, at, static_cast<uint16_t>(value));
  put16(image, at + 2, static_cast<uint16_t>(value >> 16));
}

// Packs 12-bit entries two to three bytes. An even cluster owns its first byte and the low half of
// the next, an odd one the high half and the byte after, so the shared byte is masked to keep the
// neighbour. Cluster 2 with 003h and cluster 3 with FFFh give the bytes 03 F0 FF at offset 3.
void put_fat_entry(std::vector<uint8_t>& image, size_t fat, uint32_t cluster, uint16_t value) {
  const size_t at = fat + cluster * 3 / 2;
  if ((cluster & 1) != 0) {
    image[at] = static_cast<uint8_t>((image[at] & 0x0F) | (value & 0x0F) << 4);
    image[at + 1] = static_cast<uint8_t>(value >> 4);
  } else {
    image[at] = static_cast<uint8_t>(value);
    image[at + 1] = static_cast<uint8_t>((image[at + 1] & 0xF0) | (value >> 8 & 0x0F));
  }
}

// "KORVANTAEXE" of "KORVANTA.EXE", when it is an upper-case 8.3 name.
std::optional<std::string> short_name(const std::string& name) {
  // Splitting at the first dot sends any later dot into the extension, where the character test
  // refuses it: A.B.C is no valid name. A name without a dot gets a blank extension.
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
  for (char c : base + extension) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         std::string_view("_-!#$%&'()@^`{}~").find(c) != std::string_view::npos;
    if (!allowed) return std::nullopt;
  }
  std::string stored = base + std::string(8 - base.size(), ' ') + extension + std::string(3 - extension.size(), ' ');
  return stored;
}

struct DosStamp {
  uint16_t date;
  uint16_t time;
};

// Packs the time in UTC, so the host's time zone does not change the image. Times before 1980
// become midnight on 1 January 1980, and years stop at 2107, the most that seven bits hold. 15
// March 2024 gives 44 << 9 | 3 << 5 | 15 = 586Fh; seconds are halved, so an odd one is rounded
// down.
DosStamp dos_stamp(std::time_t stamp) {
  std::tm utc{};
  if (gmtime_r(&stamp, &utc) == nullptr || utc.tm_year < 80) return {(1 << 5) | 1, 0};
  const int year = std::min(utc.tm_year - 80, 127);
  return {static_cast<uint16_t>(year << 9 | (utc.tm_mon + 1) << 5 | utc.tm_mday),
          static_cast<uint16_t>(utc.tm_hour << 11 | utc.tm_min << 5 | utc.tm_sec / 2)};
}

// name11 must be exactly 11 bytes: a longer one would run into the attribute byte. Bytes 12 to 21
// are not written and keep the image's zeros.
void put_entry(std::vector<uint8_t>& image, size_t at, const std::string& name11, uint8_t attributes, DosStamp stamp,
               uint16_t first_cluster, uint32_t size) {
  std::copy(name11.begin(), name11.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
  image[at + 11] = attributes;
  put16(image, at + 22, stamp.time);
  put16(image, at + 24, stamp.date);
  put16(image, at + 26, first_cluster);
  put32(image, at + 28, size);
}

void write_boot_sector(std::vector<uint8_t>& image, DosStamp stamp) {
  const uint8_t jump[] = {0xEB, 0x3C, 0x90};  // to the boot code at 3Eh
  std::copy(std::begin(jump), std::end(jump), image.begin());
  std::memcpy(&image[3], "KORVANTA", 8);
  put16(image, 11, kSectorBytes);
  image[13] = 1;  // sectors per cluster
  put16(image, 14, kReservedSectors);
  image[16] = kFatCount;
  put16(image, 17, kRootEntries);
  put16(image, 19, kTotalSectors);
  image[21] = kMediaId;
  put16(image, 22, kSectorsPerFat);
  put16(image, 24, kSectorsPerTrack);
  put16(image, 26, kHeads);
  image[36] = 0x00;  // drive number: the first diskette drive
  image[38] = kExtendedBootSignature;
  put32(image, 39, uint32_t{stamp.date} << 16 | stamp.time);  // the serial number: the date and the time
  std::memcpy(&image[43], kLabel, 11);
  std::memcpy(&image[54], "FAT12   ", 8);
  std::copy(std::begin(kBootCode), std::end(kBootCode), image.begin() + kBootCodeOffset);
  // sizeof counts the terminating zero, which the boot code's print loop needs to find the end of
  // the text.
  std::memcpy(&image[kBootCodeOffset + sizeof kBootCode], kBootMessage, sizeof kBootMessage);
  image[510] = 0x55;
  image[511] = 0xAA;
}

}  // namespace

std::optional<std::vector<uint8_t>> make_diskette_image(const std::vector<DistFile>& files, std::time_t time,
                                                        std::string& error) {
  // The volume label takes one root entry, which leaves 223 for files.
  if (files.size() + 1 > kRootEntries) {
    error = std::to_string(files.size()) + " files do not fit the diskette's root folder of " +
            std::to_string(kRootEntries) + " entries";
    return std::nullopt;
  }
  std::vector<uint8_t> image(kDisketteImageBytes, 0);
  const DosStamp stamp = dos_stamp(time);
  write_boot_sector(image, stamp);
  const size_t first_fat = kReservedSectors * kSectorBytes;
  const size_t root = first_fat + kFatCount * kSectorsPerFat * kSectorBytes;
  const size_t data = size_t{kFirstDataSector} * kSectorBytes;
  // Entries 0 and 1 belong to no cluster: they hold FF0h, with the media byte in its low bits, and
  // FFFh. The FAT therefore begins F0 FF FF.
  put_fat_entry(image, first_fat, 0, 0xF00 | kMediaId);
  put_fat_entry(image, first_fat, 1, kEndOfChain);
  put_entry(image, root, kLabel, kAttributeVolumeLabel, stamp, 0, 0);

  uint32_t next_cluster = 2;
  size_t entry = root + kEntryBytes;
  for (const DistFile& file : files) {
    const std::optional<std::string> name11 = short_name(file.name);
    if (!name11) {
      error = file.name + " is no 8.3 name in upper case";
      return std::nullopt;
    }
    const uint64_t clusters = (file.bytes.size() + kSectorBytes - 1) / kSectorBytes;
    // Cluster numbers start at 2, so next_cluster - 2 is the count already used. Testing here,
    // before anything of this file is written, keeps the FAT entries and the copied bytes within
    // the image.
    if (file.bytes.size() > UINT32_MAX || next_cluster - 2 + clusters > kClusters) {
      error = "the files do not fit the diskette's " + std::to_string(kClusters) + " clusters of " +
              std::to_string(kSectorBytes) + " bytes";
      return std::nullopt;
    }
    // An empty file owns no cluster: its entry says 0, the loop below does not run, and
    // next_cluster stays for the next file.
    const uint16_t first = clusters == 0 ? 0 : static_cast<uint16_t>(next_cluster);
    for (uint64_t i = 0; i < clusters; ++i) {
      const uint32_t cluster = next_cluster + static_cast<uint32_t>(i);
      // Each cluster points to the one after it and the last ends the chain. A first file of 1300
      // bytes takes 3 clusters: 2 holds 3, 3 holds 4, 4 holds FFFh, and the next file starts at 5.
      put_fat_entry(image, first_fat, cluster, i + 1 == clusters ? kEndOfChain : static_cast<uint16_t>(cluster + 1));
    }
    // The last cluster's unused tail keeps the zeros the image was created with.
    std::copy(file.bytes.begin(), file.bytes.end(),
              image.begin() + static_cast<std::ptrdiff_t>(data + size_t{next_cluster - 2} * kSectorBytes));
    put_entry(image, entry, *name11, kAttributeArchive, stamp, first, static_cast<uint32_t>(file.bytes.size()));
    next_cluster += static_cast<uint32_t>(clusters);
    entry += kEntryBytes;
  }
  // The second FAT is a copy of the first.
  std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(first_fat), kSectorsPerFat * kSectorBytes,
              image.begin() + static_cast<std::ptrdiff_t>(first_fat + kSectorsPerFat * kSectorBytes));
  return image;
}

std::optional<std::time_t> diskette_time(const std::string& built_file, std::string& error) {
  // A set and non-empty variable takes precedence over the file's time, so builds can repeat the
  // same stamps. A bad value is an error and does not fall back to the file.
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    long long seconds = 0;
    const char* end = epoch + std::strlen(epoch);
    auto [stop, failure] = std::from_chars(epoch, end, seconds);
    // from_chars stops at the first character that is no digit, so comparing stop with end refuses
    // text such as "12x".
    if (failure != std::errc{} || stop != end || seconds < 0) {
      error = std::string("SOURCE_DATE_EPOCH: not a count of seconds: '") + epoch + "'";
      return std::nullopt;
    }
    return static_cast<std::time_t>(seconds);
  }
  struct stat info {};
  if (stat(built_file.c_str(), &info) != 0) {
    error = "cannot read the time of " + built_file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return info.st_mtime;
}

bool write_diskette_image(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::filesystem::path target(path);
  std::error_code failure;
  // A failure is not reported here; if the folder is missing, opening the temporary fails and the
  // stream test below catches it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), failure);
  const std::string temporary = path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only now; the stream must be
    // tested after this.
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, failure);
      error = "cannot write " + path;
      return false;
    }
  }
  // The temporary lies beside the target, so the rename stays in one folder and an existing image
  // is replaced only once the new one is completely written.
  std::filesystem::rename(temporary, target, failure);
  if (failure) {
    std::filesystem::remove(temporary, failure);
    error = "cannot write " + path + ": " + failure.message();
    return false;
  }
  return true;
}

}  // namespace korvanta
