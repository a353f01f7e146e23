/*
 * Checks how the size and free space of a drive are turned into the cluster, sector and byte
 * counts that DOS programs multiply together. The first tests call the geometry functions directly
 * with byte counts. The later ones set up a DriveEntry, write files through the DOS calls and ask
 * dos_free_space and dos_allocation_info, so they also cover the drive's used_bytes and its
 * faults. Results are mostly compared as products, since the caller of such a query sees no plain
 * byte count.
 */
#include "platform/dos/dos_space.h"

#include <gtest/gtest.h>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_drive_settings.h"
#include "platform/dos/dos_files.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/byte_files.h"

namespace korvanta {
namespace {

// Widening the first factor makes the whole multiplication run in 64 bits, whatever the width of
// the reply's fields.
uint64_t free_product(const FreeSpaceReply& reply) {
  return uint64_t{reply.free_clusters} * reply.sectors_per_cluster * reply.bytes_per_sector;
}

constexpr uint64_t kGiB = 1ull << 30;
constexpr uint64_t kMiB = 1ull << 20;

TEST(DosSpace, AHostDiskIsShownAsFat16ShowsALargeDisk) {
  struct Case {
    uint64_t total, free;
    uint16_t sectors_per_cluster, total_clusters, free_clusters;
  };
  // The cluster size grows until the count fits 16 bits. For 1 GiB, 32 sectors (16 KiB) would give
  // 65536 clusters, one too many, so 64 sectors give 32768; 10 MiB free is then 320 clusters of 32
  // KiB. An empty disk keeps 1 sector per cluster, so the geometry never has a zero cluster size.
  constexpr Case kCases[] = {
      {100 * kGiB, 50 * kGiB, 64, 65535, 65535},  // capped: 65535 clusters of 64 sectors
      {kFat16MostBytes, kFat16MostBytes, 64, 65535, 65535},
      {1 * kGiB, 10 * kMiB, 64, 32768, 320},
      {100 * kMiB, 10 * kMiB, 4, 51200, 5120},
      {0, 0, 1, 0, 0},
  };
  for (const auto& c : kCases) {
    DriveGeometry g = hard_disk_geometry(c.total, c.free);
    SCOPED_TRACE("total " + std::to_string(c.total) + " free " + std::to_string(c.free));
    EXPECT_EQ(g.bytes_per_sector, 512);
    EXPECT_EQ(g.sectors_per_cluster, c.sectors_per_cluster);
    EXPECT_EQ(g.total_clusters, c.total_clusters);
    EXPECT_EQ(g.free_clusters, c.free_clusters);
  }
  DriveGeometry largest = hard_disk_geometry(100 * kGiB, 50 * kGiB);
  EXPECT_EQ(uint64_t{largest.free_clusters} * largest.sectors_per_cluster * largest.bytes_per_sector,
            65535ull * 64 * 512);
}

TEST(DosSpace, AConfiguredFreeSpaceIsReportedToTheByteWhereAGeometryFitsIt) {
  struct Case {
    uint64_t capacity;
    uint64_t reported;
  };
  // 850000 is 1660 * 512 + 80, so an exact answer needs a sector size other than 512. For 849999
  // the result falls back to 1660 * 512 = 849920.
  constexpr Case kCases[] = {
      {850000, 850000},  // exactly enough for the installer
      {849999, 849920},  // one byte less: whole 512-byte clusters, and too little
      {1213952, 1213952}, {10 * kGiB, kFat16MostBytes}, {0, 0},
  };
  for (const auto& c : kCases) {
    DriveGeometry g = configured_disk_geometry(c.capacity, c.capacity);
    uint64_t product = uint64_t{g.free_clusters} * g.sectors_per_cluster * g.bytes_per_sector;
    EXPECT_EQ(product, c.reported) << "capacity " << c.capacity;
    // The sector size may vary, but a cluster must stay within 32 KiB, the same as 64 sectors of
    // 512 bytes.
    EXPECT_LE(g.sectors_per_cluster * g.bytes_per_sector, 32768) << "capacity " << c.capacity;
  }
}

// A suite name of its own is needed because GoogleTest does not allow TEST and TEST_F in one
// suite.
class DosSpaceDrives : public DosDriveTest {};

TEST_F(DosSpaceDrives, TheFreeCountGoesDownAsFilesAreWritten) {
  DriveEntry& c = dos().drives[kDriveC];
  ASSERT_TRUE(parse_byte_count("850000", c.free_bytes));
  c.free_bytes_set = true;
  // The queries number drives from 1, with 3 for C:, while the drives array and map_drive_folder
  // count from 0.
  EXPECT_EQ(free_product(dos_free_space(dos(), 3)), 850000u);
  EXPECT_EQ(free_product(dos_free_space(dos(), 0)), 850000u);  // 0: the current drive
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(dos(), "\\DATA.BIN", false, handle), 0);
  std::vector<uint8_t> data(1600, 0x5A);
  uint32_t count = 0;
  ASSERT_EQ(dos_write(dos(), handle, data, count), 0);
  // The count drops by exactly the bytes written, to 848400, and not by whole clusters.
  EXPECT_EQ(free_product(dos_free_space(dos(), 3)), 850000u - 1600u);
}

// A configured capacity beyond what FAT16 shows is reported as the largest
// FAT16 disk, 65535 clusters of 32 KiB, by both queries; the free count
// leaves the cap only once the room left falls below it.
TEST_F(DosSpaceDrives, AConfiguredCapacityBeyondFat16IsShownAsTheLargestFat16Disk) {
  struct Case {
    const char* setting;
    uint64_t written_bytes;
    uint16_t free_clusters;
  };
  // The cap is 65535 * 32768 = 2147450880 bytes. In the last row 2148499456 - 2097152 leaves
  // 2146402304, which is 65503 clusters of 32 KiB.
  constexpr Case kCases[] = {
      {"2147450881", 0, 65535},           // one byte over
      {"10737418240", 0, 65535},          // 10 GiB
      {"9223372036854775807", 0, 65535},  // the largest setting
      {"2148499456", 1 << 20, 65535},     // 1 MiB over, 1 MiB written: at the cap
      {"2148499456", 2 << 20, 65503},     // 2 MiB written: 1 MiB (32 clusters) under it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string("free = ") + c.setting + ", written " + std::to_string(c.written_bytes));
    std::filesystem::remove(drive_c_ + "/DATA.BIN");
    DriveEntry& drive = dos().drives[kDriveC];
    ASSERT_TRUE(parse_byte_count(c.setting, drive.free_bytes));
    drive.free_bytes_set = true;
    // The drive entry lives through all the rows, and deleting DATA.BIN on the host does not go
    // through the DOS calls, so the count is reset by hand.
    drive.used_bytes = 0;
    if (c.written_bytes > 0) {
      // The last byte written at its place: the file takes the room of all of them.
      uint16_t handle = 0;
      ASSERT_EQ(dos_create(dos(), "\\DATA.BIN", false, handle), dos_code::kOk);
      uint32_t position = 0;
      ASSERT_EQ(dos_seek(dos(), handle, static_cast<uint32_t>(c.written_bytes - 1), SeekOrigin::start, position),
                dos_code::kOk);
      uint32_t count = 0;
      ASSERT_EQ(dos_write(dos(), handle, bytes_of("x"), count), dos_code::kOk);
      ASSERT_EQ(count, 1u);
      dos_close(dos(), handle);
    }
    const FreeSpaceReply free = dos_free_space(dos(), 3);
    EXPECT_EQ(free.sectors_per_cluster, 64);
    EXPECT_EQ(free.bytes_per_sector, 512);
    EXPECT_EQ(free.total_clusters, 65535);
    EXPECT_EQ(free.free_clusters, c.free_clusters);
    const AllocationReply allocation = dos_allocation_info(dos(), 3);
    EXPECT_EQ(allocation.sectors_per_cluster, 64);
    EXPECT_EQ(allocation.bytes_per_sector, 512);
    EXPECT_EQ(allocation.total_clusters, 65535);
  }
}

TEST_F(DosSpaceDrives, TheDisketteIsA12MegabyteFormat) {
  map_drive_folder(dos(), kDriveA, drive_c_, DiskFormat::diskette_1200k);
  // Drive number 0 in the query below means the current drive, so A: has to be made current first.
  dos().current_drive = kDriveA;
  AllocationReply reply = dos_allocation_info(dos(), 0);
  EXPECT_EQ(reply.sectors_per_cluster, 1);
  EXPECT_EQ(reply.bytes_per_sector, 512);
  EXPECT_EQ(reply.total_clusters, 2371);
  EXPECT_EQ(uint32_t{reply.sectors_per_cluster} * reply.bytes_per_sector * reply.total_clusters, 1213952u);
}

// An invalid drive is told by the sectors per cluster alone: 0xFFFF from the free-space query and
// 0xFF from the allocation query.
TEST_F(DosSpaceDrives, AnAbsentOrNotReadyDriveAnswersInvalid) {
  EXPECT_EQ(dos_free_space(dos(), 4).sectors_per_cluster, 0xFFFF);  // D: is not mapped
  EXPECT_EQ(dos_allocation_info(dos(), 4).sectors_per_cluster, 0xFF);
  EXPECT_EQ(dos_free_space(dos(), 27).sectors_per_cluster, 0xFFFF);  // past Z:
  map_drive_folder(dos(), 3, base_ + "/gone");                       // D: without its folder
  EXPECT_EQ(dos_free_space(dos(), 4).sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(dos_allocation_info(dos(), 4).sectors_per_cluster, 0xFF);
  ASSERT_TRUE(parse_drive_fault("not_ready", dos().drives[kDriveC].fault));
  EXPECT_EQ(dos_free_space(dos(), 3).sectors_per_cluster, 0xFFFF);
  // This replaces the not_ready fault. A full disk still answers with a valid geometry and merely
  // has no free clusters.
  ASSERT_TRUE(parse_drive_fault("disk_full", dos().drives[kDriveC].fault));
  FreeSpaceReply full = dos_free_space(dos(), 3);
  EXPECT_NE(full.sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(full.free_clusters, 0);
}

}  // namespace
}  // namespace korvanta
