// Drives that are FAT images made by mkfs.fat and mtools, through the DOS
// calls the programs make: the answers of a folder drive, read from the
// image, and write protection for every change.
#include "platform/dos/detail/dos_image_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_rename.h"
#include "platform/dos/dos_space.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/byte_files.h"
#include "tests/support/disk_images.h"

namespace korvanta {
namespace {

// What a call wrote on stderr meanwhile.
std::string stderr_of(const std::function<void()>& call) {
  // The redirect works on descriptor 2 itself, not on a stream object, so it catches a line
  // whichever output routine wrote it.
  TempFolder folder;
  const std::string path = (folder / "stderr").string();
  const int saved = dup(STDERR_FILENO);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Descriptor 2 now holds the file open by itself, so the number from open can go at once. The
  // copy made by dup2 does not inherit O_CLOEXEC.
  dup2(file, STDERR_FILENO);
  close(file);
  call();
  // Put the real stderr back before reading, so that later test messages go there again. The text
  // is read while the temporary folder is still in scope.
  dup2(saved, STDERR_FILENO);
  close(saved);
  return read_host_file(path);
}

// Each test gets a freshly made image mapped as A: and made the current drive, so a bare name such
// as KORV.DAT means the image while C: stays a folder drive. The entries made here, their order
// and their attributes are what the tests expect, so a change to SetUp changes the listing and
// damage tests too.
class DosImageDrive : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    // Named as no image is: the drive knows it by what it holds.
    image_ = base_ + "/diskette.bin";
    ASSERT_EQ(make_fat_image(image_, 12, 1440, "KORVANTA"), "");
    // These host files are only the source for mcopy; the drive under test reads the image alone.
    TempFolder files;
    files.write("KORV.DAT", "0123456789");
    files.write("README.TXT", "readme");
    files.write("Long File Name.txt", "long");
    files.write("DELETED.TXT", "gone");
    files.write("HIDDEN.SYS", "hidden");
    files.write("RO.TXT", "keep");
    files.write("INNER.TXT", "inner");
    const std::string f = files.string() + "/";
    // The order of this list is the order of the root's entries, which the listing test checks.
    // INNER.TXT is left out because it belongs in SUB.
    ASSERT_EQ(copy_into_image(image_,
                              {f + "KORV.DAT", f + "README.TXT", f + "Long File Name.txt", f + "DELETED.TXT",
                               f + "HIDDEN.SYS", f + "RO.TXT"},
                              "::/"),
              "");
    // SUB is made after the root files, so its entry follows theirs, and before INNER.TXT is
    // copied into it.
    ASSERT_EQ(run_host_tool({"mmd", "-i", image_, "::/SUB"}), "");
    ASSERT_EQ(copy_into_image(image_, {f + "INNER.TXT"}, "::/SUB/INNER.TXT"), "");
    // Deleting comes after SUB is made, so SUB cannot be given the freed entry. The deleted entry
    // stays between live ones, where a listing has to step over it.
    ASSERT_EQ(run_host_tool({"mdel", "-i", image_, "::/DELETED.TXT"}), "");
    ASSERT_EQ(run_host_tool({"mattrib", "-i", image_, "+h", "::/HIDDEN.SYS"}), "");
    ASSERT_EQ(run_host_tool({"mattrib", "-i", image_, "+r", "::/RO.TXT"}), "");
    // The format passed is the 1200K diskette though the image is 1440K. The space test expects
    // 2847 clusters, so the figures have to come from the image and not from this argument.
    map_drive_folder(dos(), kDriveA, image_, DiskFormat::diskette_1200k);
    ASSERT_EQ(dos().drives[kDriveA].kind, DriveKind::image);
    dos().current_drive = kDriveA;
  }

  // Returns only the bytes the call delivered: asking for 12 with 10 left gives 10 characters, and
  // at the end of the file the result is empty. A failure is an EXPECT because an ASSERT cannot be
  // used in a function that returns a value.
  std::string read_all(uint16_t handle, size_t count) {
    std::vector<uint8_t> buffer(count);
    uint32_t got = 0;
    EXPECT_EQ(dos_read(dos(), handle, buffer, got), 0);
    return std::string(buffer.begin(), buffer.begin() + got);
  }

  // The critical code a call left, cleared for the next.
  int critical() {
    auto code = remembered_critical_error(dos());
    clear_critical_error(dos());
    // In DOS's numbering of critical errors 0 means write-protected, so the lack of an error needs
    // a value outside the codes.
    return code ? *code : -1;
  }

  // Host path of the image file. Tests overwrite and even unlink it while the drive stays mapped.
  std::string image_;
};

TEST_F(DosImageDrive, FilesReadByHandleAsOnAFolderDrive) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_open(dos(), "korv.dat", DosAccess::read, handle), 0);
  EXPECT_EQ(read_all(handle, 12), "0123456789");  // 12 asked of 10
  EXPECT_EQ(read_all(handle, 12), "");
  uint32_t position = 0;
  // From position 7 of 10 three bytes are left. Had asking for the length moved the position to
  // the end, the read below would give nothing.
  ASSERT_EQ(dos_seek(dos(), handle, 7, SeekOrigin::start, position), 0);
  uint32_t length = 0;
  ASSERT_EQ(dos_file_length(dos(), handle, length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(read_all(handle, 12), "789");  // the length leaves the position alone
  // The descriptor stays open across a hand-over's exec.
  const int fd = dos().handles[handle - kFirstFileHandle].host_fd;
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(dos_close(dos(), handle), 0);

  ASSERT_EQ(dos_open(dos(), "A:\\SUB\\INNER.TXT", DosAccess::read, handle), 0);
  EXPECT_EQ(read_all(handle, 64), "inner");
  dos_close(dos(), handle);
  // The folder is given in lower case and kept in upper case, without drive or leading backslash;
  // the root is the empty string. The bare INNER.TXT below is found only because of this change,
  // and the step back to the root is needed for the names after it.
  ASSERT_EQ(dos_change_folder(dos(), "sub"), 0);
  EXPECT_EQ(dos_current_folder(dos(), kDriveA), "SUB");
  ASSERT_EQ(dos_open(dos(), "INNER.TXT", DosAccess::read, handle), 0);
  dos_close(dos(), handle);
  ASSERT_EQ(dos_change_folder(dos(), ".."), 0);
  EXPECT_EQ(dos_current_folder(dos(), kDriveA), "");
  // A long name by its short one; a hidden file by its name.
  ASSERT_EQ(dos_open(dos(), "LONGFI~1.TXT", DosAccess::read, handle), 0);
  EXPECT_EQ(read_all(handle, 64), "long");
  dos_close(dos(), handle);
  ASSERT_EQ(dos_open(dos(), "HIDDEN.SYS", DosAccess::read, handle), 0);
  dos_close(dos(), handle);
  // A device name with a drive in front is still the device, so it opens for writing although the
  // disk itself takes no change.
  ASSERT_EQ(dos_open(dos(), "A:NUL", DosAccess::read_write, handle), 0);
  EXPECT_EQ(dos_handle_device(dos(), handle), DosDevice::nul);
  dos_close(dos(), handle);
}

TEST_F(DosImageDrive, NamesTheImageLacksGetTheFolderDrivesCodes) {
  struct Case {
    const char* path;
    // A missing last part is 2 (file not found) for an open but 3 (path not found) for a folder
    // change, so DELETED.TXT gives 2 and 3. A folder opened as a file is 5 (access denied).
    uint16_t open, change_folder;
  };
  // A file used as a folder, as in KORV.DAT\X, is a missing path. A device name does not excuse a
  // missing folder before it: A:\NO\NUL is 3, not the device.
  constexpr Case kCases[] = {
      {"DELETED.TXT", 2, 3}, {"MISSING.TXT", 2, 3}, {"NO\\KORV.DAT", 3, 3},       {"A:\\", 5, 0},
      {"SUB", 5, 0},         {"KORV.DAT\\X", 3, 3}, {"Long File Name.txt", 3, 3},  // blanks: no DOS name
      {"A:\\NO\\NUL", 3, 3},
  };
  for (const Case& c : kCases) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(dos(), c.path, DosAccess::read, handle), c.open) << c.path;
    EXPECT_EQ(dos_change_folder(dos(), c.path), c.change_folder) << c.path;
    // The SUB case really goes into SUB; without the way back, the relative names after it would
    // be looked up there.
    dos_change_folder(dos(), "A:\\");
  }
}

// The table fixes the order of the checks: a missing path, a read-only file, an existing name or
// another drive is refused with its ordinary code and no critical error. Only a change that would
// otherwise go through reaches write protection, which gives 83 and a critical code.
TEST_F(DosImageDrive, EveryChangeMeetsAWriteProtectedDisk) {
  const std::string before = read_host_file(image_);
  constexpr int kNone = -1;
  constexpr int kProtected = critical_code::kWriteProtected;
  struct Case {
    const char* what;
    std::function<uint16_t(DosState&)> call;
    uint16_t code;
    int critical;
  };
  // Both values are captured by copy because the returned callable runs later, from the table.
  // With bytes at 0 the write is DOS's way to cut a file at the current position.
  auto write_through = [](DosAccess access, size_t bytes) {
    return [access, bytes](DosState& dos) {
      uint16_t handle = 0;
      // An error from the open is handed back as the case's code as well, so a row states the code
      // a program meets, whichever of the two calls gives it.
      if (uint16_t code = dos_open(dos, "KORV.DAT", access, handle); code != 0) return code;
      const std::string data(bytes, 'x');
      uint32_t put = 0;
      const uint16_t code = dos_write(dos, handle, bytes_of(data), put);
      dos_close(dos, handle);
      return code;
    };
  };
  auto create = [](const char* path) {
    return [path](DosState& dos) {
      uint16_t handle = 0;
      return dos_create(dos, path, false, handle);
    };
  };
  const Case kCases[] = {
      {"write through a read-write handle", write_through(DosAccess::read_write, 3), 83, kProtected},
      {"cut through a read-write handle", write_through(DosAccess::read_write, 0), 83, kProtected},
      {"write through a read handle", write_through(DosAccess::read, 3), 5, kNone},
      {"create a new file", create("NEW.TXT"), 83, kProtected},
      {"create over a file", create("KORV.DAT"), 83, kProtected},
      {"create over a read-only file", create("RO.TXT"), 5, kNone},
      {"create in a missing folder", create("NO\\NEW.TXT"), 3, kNone},
      {"open a read-only file to write",
       [](DosState& dos) {
         uint16_t h = 0;
         return dos_open(dos, "RO.TXT", DosAccess::read_write, h);
       },
       5, kNone},
      {"make a folder", [](DosState& dos) { return dos_make_folder(dos, "NEU"); }, 83, kProtected},
      {"make an existing folder", [](DosState& dos) { return dos_make_folder(dos, "SUB"); }, 5, kNone},
      {"make a folder in a missing one", [](DosState& dos) { return dos_make_folder(dos, "NO\\NEU"); }, 3, kNone},
      {"remove a folder", [](DosState& dos) { return dos_remove_folder(dos, "SUB"); }, 83, kProtected},
      {"remove a missing folder", [](DosState& dos) { return dos_remove_folder(dos, "NO"); }, 3, kNone},
      {"delete a file", [](DosState& dos) { return dos_delete_file(dos, "KORV.DAT"); }, 83, kProtected},
      {"delete a missing file", [](DosState& dos) { return dos_delete_file(dos, "NO.TXT"); }, 2, kNone},
      {"delete a read-only file", [](DosState& dos) { return dos_delete_file(dos, "RO.TXT"); }, 5, kNone},
      {"delete a folder", [](DosState& dos) { return dos_delete_file(dos, "SUB"); }, 5, kNone},
      {"rename a file", [](DosState& dos) { return dos_rename_file(dos, "KORV.DAT", "NEU.DAT"); }, 83, kProtected},
      {"rename a missing file", [](DosState& dos) { return dos_rename_file(dos, "NO.DAT", "NEU.DAT"); }, 2, kNone},
      {"rename onto a file", [](DosState& dos) { return dos_rename_file(dos, "KORV.DAT", "RO.TXT"); }, 5, kNone},
      {"rename onto drive C:", [](DosState& dos) { return dos_rename_file(dos, "KORV.DAT", "C:NEU.DAT"); }, 17, kNone},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.call(dos()), c.code) << c.what;
    // Checked for every row, also those that expect none: critical() clears the code, so one case
    // cannot leave its error to the next.
    EXPECT_EQ(critical(), c.critical) << c.what;
  }
  // Done after the table, whose relative names need the root as current folder. Removing the
  // current folder has a code of its own, which comes ahead of write protection.
  ASSERT_EQ(dos_change_folder(dos(), "SUB"), 0);
  EXPECT_EQ(dos_remove_folder(dos(), "\\SUB"), dos_code::kCurrentDirectory);
  // Compares the whole image byte for byte, so a change that was refused but still touched the
  // file would show.
  EXPECT_EQ(read_host_file(image_), before);
}

TEST_F(DosImageDrive, ListsInTheFolderOrderAsDosDoes) {
  std::vector<DosDirEntry> entries;
  ASSERT_EQ(dos_list_folder(dos(), "A:\\*.*", entries), 0);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  // No label, no deleted file, no long name's pieces, no hidden file.
  ASSERT_EQ(names, (std::vector<std::string>{"KORV.DAT", "README.TXT", "LONGFI~1.TXT", "RO.TXT", "SUB"}));
  // The indices rely on the order asserted above: 0 is KORV.DAT, 3 is RO.TXT, 4 is SUB.
  EXPECT_EQ(entries[0].info.size_bytes, 10u);
  EXPECT_TRUE(entries[3].info.read_only);
  EXPECT_TRUE(entries[4].info.is_folder);

  // The date and time as the image's entry holds them.
  const std::string bytes = read_host_file(image_);
  // The name is given as a FAT entry stores it, eight and three characters padded with blanks and
  // without a dot. Offset 0 is the boot sector, so it can stand for not found.
  const uint64_t raw = root_entry(bytes, image_offsets(bytes), "KORV    DAT");
  ASSERT_NE(raw, 0u);
  // FAT words are little-endian: bytes 21h 5Ah make 5A21h. The casts to uint8_t keep a byte above
  // 7Fh from being sign-extended where char is signed.
  auto word = [&](uint64_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
  };
  // In a 32-byte FAT entry the time is the word at offset 22 and the date the one at 24.
  EXPECT_EQ(entries[0].info.dos_time, word(raw + 22));
  EXPECT_EQ(entries[0].info.dos_date, word(raw + 24));

  ASSERT_EQ(dos_list_folder(dos(), "*.TXT", entries), 0);
  // README.TXT, LONGFI~1.TXT and RO.TXT. The vector still held five entries, so a size of 3 also
  // shows that a listing replaces its contents.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "RO.TXT");
  ASSERT_EQ(dos_list_folder(dos(), "A:\\SUB\\*.*", entries), 0);
  // A FAT subfolder begins with entries for "." and ".."; the listing leaves them out.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "INNER.TXT");
  EXPECT_EQ(dos_list_folder(dos(), "A:\\NO\\*.*", entries), dos_code::kPathNotFound);

  DosFileInfo info;
  // The root has no entry of its own in a FAT image, yet it must answer as a folder.
  ASSERT_EQ(dos_file_info(dos(), "A:\\", info), 0);
  EXPECT_TRUE(info.is_folder);
  ASSERT_EQ(dos_file_info(dos(), "RO.TXT", info), 0);
  EXPECT_TRUE(info.read_only);
  EXPECT_EQ(info.size_bytes, 4u);
  EXPECT_EQ(dos_volume_label(dos(), kDriveA), "KORVANTA");
  EXPECT_EQ(dos_volume_label(dos(), kDriveC), "");
}

TEST_F(DosImageDrive, SpaceAndAllocationComeFromTheImage) {
  std::string said;
  ASSERT_EQ(run_host_tool({"fsck.fat", "-n", image_}, &said), "");
  std::smatch counts;
  // fsck.fat ends with used/total clusters: group 1 is the used count, group 2 the total, and the
  // free count is their difference.
  ASSERT_TRUE(std::regex_search(said, counts, std::regex(R"((\d+)/(\d+) clusters)"))) << said;
  // Here drives count from 1, so 1 is A: and 4 is D:, while 0 means the current drive, again A:.
  // The mapping call below counts from 0, so D: is 3 there.
  const FreeSpaceReply space = dos_free_space(dos(), 1);
  EXPECT_EQ(space.sectors_per_cluster, 1);
  EXPECT_EQ(space.bytes_per_sector, 512);
  // 2880 sectors less 1 boot sector, two FATs of 9 and 14 for the root leave 2847, at one sector a
  // cluster.
  EXPECT_EQ(space.total_clusters, 2847);
  EXPECT_EQ(space.free_clusters, std::stoul(counts[2]) - std::stoul(counts[1]));
  const AllocationReply allocation = dos_allocation_info(dos(), 0);
  EXPECT_EQ(allocation.sectors_per_cluster, 1);
  EXPECT_EQ(allocation.bytes_per_sector, 512);
  EXPECT_EQ(allocation.total_clusters, 2847);
  EXPECT_EQ(allocation.media_id, 0xF0);

  // A FAT16 hard disk of 16 MiB as D:.
  const std::string disk = base_ + "/disk16.img";
  // With 4 sectors a cluster, 16 MiB gives about 8000 clusters, above the 4085 that FAT16 needs.
  ASSERT_EQ(make_fat_image(disk, 16, 16384, "PLATTE", {"-s", "4"}), "");
  map_drive_folder(dos(), 3, disk);
  // The matches in counts point into said, so the diskette's figures have to be used before said
  // is written again.
  ASSERT_EQ(run_host_tool({"fsck.fat", "-n", disk}, &said), "");
  ASSERT_TRUE(std::regex_search(said, counts, std::regex(R"((\d+)/(\d+) clusters)"))) << said;
  const FreeSpaceReply d = dos_free_space(dos(), 4);
  EXPECT_EQ(d.sectors_per_cluster, 4);
  EXPECT_EQ(d.total_clusters, std::stoul(counts[2]));
  EXPECT_EQ(d.free_clusters, std::stoul(counts[2]) - std::stoul(counts[1]));
  EXPECT_EQ(dos_allocation_info(dos(), 4).media_id, 0xF8);
}

TEST_F(DosImageDrive, ADamagedImageIsADosErrorAndOneLine) {
  std::string bytes = read_host_file(image_);
  const ImageOffsets at = image_offsets(bytes);
  const uint64_t entry = root_entry(bytes, at, "README  TXT");
  ASSERT_NE(entry, 0u);
  // Offset 28 of the entry is the file size, little-endian: 00 10 00 00 is 1000h, or 4096. The
  // chain in the FAT is left as it was.
  poke(bytes, entry + 28, {0x00, 0x10, 0, 0});  // 4096 bytes on a chain of one cluster
  // The drive is not mapped again, so the open below has to notice the changed file by itself.
  write_host_file(image_, bytes);
  uint16_t handle = 0;
  const std::string said = stderr_of([&] {
    // Two opens both fail with the critical error, but the text expected below is a single line:
    // the same damage is reported once.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(dos_open(dos(), "README.TXT", DosAccess::read, handle), dos_code::kFailOnCritical);
      EXPECT_EQ(critical(), critical_code::kSectorNotFound);
    }
  });
  EXPECT_EQ(
      said,
      image_ + ": disk image damaged: the file README.TXT is 4096 bytes long, its cluster chain holds only 512\n");
  // The rest of the image still reads.
  ASSERT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), 0);
  dos_close(dos(), handle);

  // An image that is no image any more is a disk DOS does not know; one
  // that is gone, a drive that is not ready.
  write_host_file(image_, std::string(4096, 'x'));
  const std::string replaced =
      stderr_of([&] { EXPECT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), dos_code::kFailOnCritical); });
  EXPECT_EQ(critical(), critical_code::kUnknownMedia);
  EXPECT_EQ(replaced, image_ + ": disk image damaged: its boot sector has no 55AAh signature\n");
  ASSERT_EQ(unlink(image_.c_str()), 0);
  EXPECT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), dos_code::kFailOnCritical);
  EXPECT_EQ(critical(), critical_code::kNotReady);
  // These two calls return no error code; a drive that cannot be read shows as FFFFh or FFh in
  // place of the sectors per cluster.
  EXPECT_EQ(dos_free_space(dos(), 1).sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(dos_allocation_info(dos(), 1).sectors_per_cluster, 0xFF);
}

TEST_F(DosImageDrive, InjectedFaultsHoldAsOnAFolderDrive) {
  // With these values the first open passes, the second meets the fault and the third passes
  // again.
  dos().drives[kDriveA].fault = DriveFault{FaultKind::not_ready, true, 2, 2};
  uint16_t handle = 0;
  ASSERT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), 0);
  dos_close(dos(), handle);
  EXPECT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), dos_code::kFailOnCritical);
  EXPECT_EQ(critical(), critical_code::kNotReady);
  ASSERT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), 0);
  dos_close(dos(), handle);

  // A media error lets the open succeed and shows only when data is read, as a read fault.
  dos().drives[kDriveA].fault = DriveFault{FaultKind::media_error, false, 0, 0};
  ASSERT_EQ(dos_open(dos(), "KORV.DAT", DosAccess::read, handle), 0);
  std::vector<uint8_t> buffer(4);
  uint32_t got = 0;
  EXPECT_EQ(dos_read(dos(), handle, buffer, got), dos_code::kFailOnCritical);
  EXPECT_EQ(critical(), critical_code::kReadFault);
  dos_close(dos(), handle);
}

}  // namespace
}  // namespace korvanta
