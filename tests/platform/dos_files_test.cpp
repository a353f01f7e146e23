/*
 * Exercises the DOS file calls against a real host folder mapped as drive C:, comparing what a DOS
 * program is told with what ends up on the host. A typical test opens or creates a file by its DOS
 * path, moves data through the 16-bit handle, closes it and then reads the host file directly.
 * Return codes are checked beside the critical error remembered in the shared DOS state, which
 * stays there until it is cleared, so tests with several failing calls clear it between them.
 * Faults and free space are set on the drive's own entry and act on the calls that follow.
 */
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_drive_settings.h"
#include "platform/dos/dos_folders.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/byte_files.h"

namespace korvanta {
namespace {

// Adds to the base fixture a drive whose host names differ in case from their DOS names, one
// read-only file, and two links that lead out of the drive.
class DosFiles : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    std::filesystem::create_directories(drive_c_ + "/korvanta");
    write_c("korvanta/Korv.dat", "0123456789");
    write_c("ro.txt", "keep");
    // Mode 0444 is what makes this a read-only file to DOS.
    chmod((drive_c_ + "/ro.txt").c_str(), 0444);
    std::filesystem::create_directory_symlink(base_ + "/outside", drive_c_ + "/out");
    // The target is relative to korvanta: the first ".." reaches the drive's folder and the second
    // its parent, so the link leaves the drive without naming an absolute path.
    std::filesystem::create_symlink("../../outside/secret.txt", drive_c_ + "/korvanta/link.txt");
  }

  // Makes a single read and returns only the bytes it delivered, so a string shorter than count
  // shows a short read and an empty one the end of the file.
  std::string read_all(uint16_t handle, size_t count) {
    std::vector<uint8_t> buffer(count);
    uint32_t got = 0;
    EXPECT_EQ(dos_read(dos(), handle, buffer, got), 0);
    return std::string(buffer.begin(), buffer.begin() + got);
  }

  // Tries every handle number and ignores the codes, since closing one that is not open does no
  // harm here. Loops whose opens may fail can call it without keeping track of handles.
  void close_all() {
    for (uint16_t h = kFirstFileHandle; h < kFirstFileHandle + kDosHandleCount; ++h) dos_close(dos(), h);
  }
};

TEST_F(DosFiles, NoPathReachesOutsideTheDrive) {
  struct Case {
    std::string path;
    uint16_t open, create, remove;
  };
  // 3 is path not found, for a folder on the way that is missing or refused; 5 is access denied,
  // for a last name that exists but is a link. Extra ".." steps stop at the root, so the first row
  // looks for \OUTSIDE on C: and finds no such folder.
  const Case kCases[] = {
      {"..\\..\\OUTSIDE\\SECRET.TXT", 3, 3, 3},
      {"\\OUT\\SECRET.TXT", 3, 3, 3},  // a link to a folder outside
      {"\\OUT", 5, 5, 5},
      {"\\KORVANTA\\LINK.TXT", 5, 5, 5},         // a link to a file outside
      {base_ + "/outside/secret.txt", 3, 3, 3},  // a host path is a DOS path on C:
      {"\\KORVANTA\\..\\..\\..\\OUT\\SECRET.TXT", 3, 3, 3},
      {std::string("\\OUT\0SIDE", 9), 5, 5, 5},  // the NUL ends the name at OUT
  };
  for (const auto& c : kCases) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(dos(), c.path, DosAccess::read_write, handle), c.open) << "open " << c.path;
    EXPECT_EQ(dos_create(dos(), c.path, false, handle), c.create) << "create " << c.path;
    EXPECT_EQ(dos_delete_file(dos(), c.path), c.remove) << "delete " << c.path;
    // A folder below each path must fail as well; the exact code is left open because it depends
    // on where the path breaks off.
    EXPECT_NE(dos_make_folder(dos(), c.path + "\\NEW"), 0) << "make folder in " << c.path;
  }
  EXPECT_EQ(read_host(base_ + "/outside/secret.txt"), "secret");
  // The codes alone would not show a file made outside by mistake, so the outside folder must
  // still hold its one entry.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(base_ + "/outside"), std::filesystem::directory_iterator{}), 1);
}

TEST_F(DosFiles, MatchesExistingNamesWithoutRegardToCaseAndMakesNewOnesUpperCase) {
  uint16_t handle = 0;
  // The last spelling also has a drive letter and forward slashes, which separate folders just as
  // backslashes do.
  for (const char* path : {"\\KORVANTA\\KORV.DAT", "\\korvanta\\korv.dat", "C:/Korvanta/kOrV.DaT"}) {
    ASSERT_EQ(dos_open(dos(), path, DosAccess::read, handle), 0) << path;
    EXPECT_EQ(read_all(handle, 64), "0123456789") << path;
    dos_close(dos(), handle);
  }
  ASSERT_EQ(dos_create(dos(), "\\korvanta\\new.txt", false, handle), 0);
  dos_close(dos(), handle);
  // Only the new name is put in upper case; the existing folder keeps its host spelling and is not
  // made a second time as KORVANTA.
  EXPECT_TRUE(exists_c("korvanta/NEW.TXT"));
  EXPECT_FALSE(exists_c("korvanta/new.txt"));

  // Two host names for one DOS name: the one spelt as DOS spells it wins.
  write_c("korvanta/dup.txt", "lower");
  write_c("korvanta/DUP.TXT", "upper");
  ASSERT_EQ(dos_open(dos(), "\\KORVANTA\\Dup.Txt", DosAccess::read, handle), 0);
  EXPECT_EQ(read_all(handle, 64), "upper");
}

TEST_F(DosFiles, NamesWithCodePage437LettersAreUtf8OnTheHost) {
  // DOS writes "GRÜN.TXT" and "MÄRZ" with the bytes 9Ah and 8Eh.
  uint16_t handle = 0;
  // In these literals the letter after each hex escape is no hex digit, so the escape ends where
  // it should; a following A to F would be taken into it.
  ASSERT_EQ(dos_make_folder(dos(), "\\M\x8ERZ"), 0);
  ASSERT_EQ(dos_create(dos(), "\\M\x8ERZ\\GR\x9AN.TXT", false, handle), 0);
  uint32_t count = 0;
  ASSERT_EQ(dos_write(dos(), handle, bytes_of("gruen"), count), 0);
  dos_close(dos(), handle);
  EXPECT_EQ(read_host(drive_c_ + "/M\xC3\x84RZ/GR\xC3\x9CN.TXT"), "gruen");

  // Host names in UTF-8 are found by their DOS bytes, in either case of a-z.
  write_c("gr\xC3\xBC\xC3\x9F.txt", "hello");  // grüß.txt: ü 81h, ß E1h
  // Only a-z is folded: "gr" and "txt" match in upper case, while ü stays 81h and does not become
  // the 9Ah of Ü.
  ASSERT_EQ(dos_open(dos(), "\\GR\x81\xE1.TXT", DosAccess::read, handle), 0);
  EXPECT_EQ(read_all(handle, 64), "hello");
  dos_close(dos(), handle);

  // A host name that is not UTF-8, or has a character code page 437 lacks,
  // is not seen, as a name longer than 8.3 is not.
  write_c("raw\x81.txt", "latin");
  write_c("\xE2\x82\xAC.txt", "euro");
  std::vector<DosDirEntry> entries;
  ASSERT_EQ(dos_list_folder(dos(), "\\*.TXT", entries), 0);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"GR\x81\xE1.TXT", "RO.TXT"}));
  // The host name holds the lone byte 81h, the same byte DOS uses for ü. Comparing raw bytes would
  // match the two, but host names are read as UTF-8, where that byte alone is not valid.
  EXPECT_EQ(dos_open(dos(), "\\RAW\x81.TXT", DosAccess::read, handle), dos_code::kFileNotFound);
  ASSERT_EQ(dos_create(dos(), "\\RAW\x81.TXT", false, handle), 0);  // a DOS file of its own
  dos_close(dos(), handle);
  EXPECT_TRUE(exists_c("RAW\xC3\xBC.TXT"));
  EXPECT_EQ(read_host(drive_c_ + "/raw\x81.txt"), "latin");
}

TEST_F(DosFiles, ReadsShortAtTheEndAndPositionsFromZero) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_open(dos(), "\\KORVANTA\\KORV.DAT", DosAccess::read_write, handle), 0);
  EXPECT_EQ(read_all(handle, 12), "0123456789");
  EXPECT_EQ(read_all(handle, 12), "");
  uint32_t position = 0;
  // The second read left the position at 10, so the seek to 7 has to come first for the last read
  // to return the three bytes "789".
  ASSERT_EQ(dos_seek(dos(), handle, 7, SeekOrigin::start, position), 0);
  uint32_t length = 0;
  ASSERT_EQ(dos_file_length(dos(), handle, length), 0);
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(read_all(handle, 12), "789");  // the length left the position alone
  // The offset travels as an unsigned number but counts as signed from the end: -3 is passed as
  // FFFFFFFDh, and 10 - 3 gives position 7.
  ASSERT_EQ(dos_seek(dos(), handle, static_cast<uint32_t>(-3), SeekOrigin::end, position), 0);
  EXPECT_EQ(position, 7u);
}

TEST_F(DosFiles, WritingNothingCutsTheFileAtThePosition) {
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(dos(), "\\CUT.TXT", false, handle), 0);
  uint32_t count = 0;
  ASSERT_EQ(dos_write(dos(), handle, bytes_of("hello world"), count), 0);
  EXPECT_EQ(count, 11u);
  uint32_t position = 0;
  ASSERT_EQ(dos_seek(dos(), handle, 5, SeekOrigin::start, position), 0);
  // A write of no bytes sets the file's length to the current position. After 11 bytes were
  // written the position is 11, so without the seek back to 5 nothing would be cut off.
  ASSERT_EQ(dos_write(dos(), handle, {}, count), 0);
  dos_close(dos(), handle);
  EXPECT_EQ(read_host(drive_c_ + "/CUT.TXT"), "hello");
}

// Root passes the host's permission checks, so a refusal left to the host's open would disappear
// when the tests run as root. The DOS layer has to look at the file's mode itself.
TEST_F(DosFiles, AReadOnlyFileRefusesWritingEvenToRoot) {
  struct Case {
    DosAccess access;
    uint16_t code;
  };
  constexpr Case kCases[] = {{DosAccess::read, 0}, {DosAccess::write, 5}, {DosAccess::read_write, 5}};
  for (const auto& c : kCases) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(dos(), "RO.TXT", c.access, handle), c.code) << "access " << int(c.access);
    if (c.code == 0) dos_close(dos(), handle);
  }
  uint16_t handle = 0;
  // Creating over an existing file would empty it, so the refusal must come before anything is
  // cut; the "keep" read back below proves it did.
  EXPECT_EQ(dos_create(dos(), "RO.TXT", false, handle), dos_code::kAccessDenied);
  EXPECT_EQ(dos_delete_file(dos(), "RO.TXT"), dos_code::kAccessDenied);
  EXPECT_EQ(read_host(drive_c_ + "/ro.txt"), "keep");

  // The true asks for a read-only file. That binds later opens, not the handle that made it, as
  // otherwise such a file could never be given any content.
  ASSERT_EQ(dos_create(dos(), "MADE_RO.TXT", true, handle), 0);
  uint32_t count = 0;
  EXPECT_EQ(dos_write(dos(), handle, bytes_of("ok"), count), 0);  // the creating handle writes
  dos_close(dos(), handle);
  EXPECT_EQ(dos_open(dos(), "MADE_RO.TXT", DosAccess::read_write, handle), dos_code::kAccessDenied);
}

// A file that has another name (a hard link, here from outside the drive)
// is written through neither: opened for writing, the name written to gets
// a copy of its own with the old bytes first; created again (as `>` does),
// it is made anew. The other name keeps what it held. Where the folder
// refuses the copy, the handle writes nothing, as on a write-protected disk.
TEST_F(DosFiles, WritingAFileThatHasAnotherNameLeavesTheOtherAsItWas) {
  struct Case {
    const char* what;
    bool create;
    DosAccess access;  // of an open
    bool folder_writable;
    // The code of the open or create alone; what the write returns is worked out in the loop from
    // folder_writable.
    uint16_t open_code;
    std::string drive_after;
  };
  const Case kCases[] = {
      {"appended to, as >> does", false, DosAccess::write, true, dos_code::kOk, "old more"},
      {"written in place", false, DosAccess::read_write, true, dos_code::kOk, "old more"},
      {"only read", false, DosAccess::read, true, dos_code::kOk, "old"},
      {"created again, as > does", true, DosAccess::read_write, true, dos_code::kOk, " more"},
      {"appended to in a folder that refuses changes", false, DosAccess::write, false, dos_code::kOk, "old"},
      {"created again in a folder that refuses changes", true, DosAccess::read_write, false, dos_code::kAccessDenied,
       "old"},
  };
  const std::string outside = base_ + "/outside/linked.txt";
  const std::string inside = drive_c_ + "/korvanta/LOG.TXT";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // The row before may have left the folder at 0555, where an ordinary user could neither remove
    // the old name nor link a new one.
    chmod((drive_c_ + "/korvanta").c_str(), 0755);
    std::filesystem::remove(inside);
    write_host(outside, "old");
    // Both names now lead to the same host file, so a write made in place through one would show
    // up in the other.
    std::filesystem::create_hard_link(outside, inside);
    if (!c.folder_writable) chmod((drive_c_ + "/korvanta").c_str(), 0555);
    uint16_t handle = 0;
    const uint16_t opened = c.create ? dos_create(dos(), "\\KORVANTA\\LOG.TXT", false, handle)
                                     : dos_open(dos(), "\\KORVANTA\\LOG.TXT", c.access, handle);
    ASSERT_EQ(opened, c.open_code);
    if (opened == dos_code::kOk) {
      uint32_t position = 0;
      ASSERT_EQ(dos_seek(dos(), handle, 0, SeekOrigin::end, position), dos_code::kOk);
      // Creating starts from an empty file, so its end is 0; an open keeps "old", whose end is 3.
      EXPECT_EQ(position, c.create ? 0u : 3u);
      if (c.access != DosAccess::read) {
        uint32_t count = 0;
        const uint16_t code = dos_write(dos(), handle, bytes_of(" more"), count);
        if (c.folder_writable) {
          EXPECT_EQ(code, dos_code::kOk);
        } else {
          // The open succeeded, since the copy is first needed when something is written. The
          // failure therefore shows here, as a critical error and not as a plain access denied.
          EXPECT_EQ(code, dos_code::kFailOnCritical);
          EXPECT_EQ(remembered_critical_error(dos()), critical_code::kWriteProtected);
          clear_critical_error(dos());
        }
      }
      EXPECT_EQ(dos_close(dos(), handle), dos_code::kOk);
    }
    EXPECT_EQ(read_host(inside), c.drive_after);
    EXPECT_EQ(read_host(outside), "old");
    // The three entries are Korv.dat, link.txt and LOG.TXT; a copy left under a temporary name
    // would make a fourth.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive_c_ + "/korvanta"),
                            std::filesystem::directory_iterator{}),
              3)
        << "no temporary stays";
  }
  // Gives the write permission back, as an ordinary user cannot remove files from a folder at
  // 0555.
  chmod((drive_c_ + "/korvanta").c_str(), 0755);
}

TEST_F(DosFiles, MissingNamesFoldersAndDevicesAnswerAsOnDos) {
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  // 2 means that only the last name is missing and 3 that a folder before it is, which includes a
  // plain file used as a folder. 5 is a folder opened as a file. A device name opens in any
  // existing folder, but the folder is still checked first.
  constexpr Case kCases[] = {
      {"NOPE.TXT", 2}, {"\\NOFOLDER\\X.TXT", 3}, {"\\KORVANTA\\KORV.DAT\\X", 3}, {"\\KORVANTA", 5},
      {"\\", 5},       {"\\NOFOLDER\\NUL", 3},   {"\\KORVANTA\\NUL", 0},
  };
  for (const auto& c : kCases) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(dos(), c.path, DosAccess::read, handle), c.code) << c.path;
    if (c.code == 0) dos_close(dos(), handle);
  }
  uint16_t handle = 0;
  EXPECT_EQ(dos_create(dos(), "\\NOFOLDER\\X.TXT", false, handle), dos_code::kPathNotFound);
}

TEST_F(DosFiles, DevicesSwallowOrRefuseWithoutTouchingTheHost) {
  uint16_t handle = 0;
  // A device name counts even with an extension, so this opens NUL and makes no file.
  ASSERT_EQ(dos_create(dos(), "nul.txt", false, handle), 0);
  EXPECT_EQ(dos_handle_device(dos(), handle), DosDevice::nul);
  uint32_t count = 0;
  EXPECT_EQ(dos_write(dos(), handle, bytes_of("gone"), count), 0);
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(read_all(handle, 8), "");
  EXPECT_FALSE(exists_c("NUL.TXT"));

  ASSERT_EQ(dos_open(dos(), "PRN", DosAccess::write, handle), 0);
  // Opening the printer works and only the write fails, so a program meets the error when it
  // prints.
  EXPECT_EQ(dos_write(dos(), handle, bytes_of("page"), count), dos_code::kFailOnCritical);
  EXPECT_EQ(remembered_critical_error(dos()), critical_code::kNotReady);
}

TEST_F(DosFiles, HandlesRunOutAtTwentyAndKeepTheirDescriptorsAcrossExec) {
  std::vector<uint16_t> handles;
  uint16_t handle = 0;
  for (int i = 0; i < kDosHandleCount; ++i) {
    ASSERT_EQ(dos_open(dos(), "\\KORVANTA\\KORV.DAT", DosAccess::read, handle), 0) << "open " << i;
    handles.push_back(handle);
  }
  EXPECT_EQ(dos_open(dos(), "\\KORVANTA\\KORV.DAT", DosAccess::read, handle), dos_code::kTooManyOpenFiles);
  for (uint16_t h : handles) {
    // Handle numbers start at kFirstFileHandle while the table starts at 0, hence the subtraction.
    int fd = dos().handles[h - kFirstFileHandle].host_fd;
    // With close-on-exec unset, a program started through exec still has these descriptors open.
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "handle " << h;
  }
  ASSERT_EQ(dos_close(dos(), handles[3]), 0);
  uint32_t count = 0;
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(dos_read(dos(), handles[3], buffer, count), dos_code::kInvalidHandle);
  EXPECT_EQ(dos_open(dos(), "\\KORVANTA\\KORV.DAT", DosAccess::read, handle), 0);
  // All other handles are still in use, so the number just freed is the only one the open can
  // return.
  EXPECT_EQ(handle, handles[3]);
}

// The call a row checks. For read and write the loop opens the file first and requires that to
// succeed, so the row's code belongs to the transfer alone.
enum class Action { open_read, open_read_write, read, write, create, make_folder, delete_file };

struct FaultCase {
  std::string_view fault;
  Action action;
  uint16_t code;
  int critical;          // -1: none remembered
  // Compared with the count for write rows only. A full disk returns code 0 and a count of 0, so
  // the count is the only sign of it.
  uint32_t written = 0;  // for writes
};

TEST_F(DosFiles, EachInjectedFaultGivesItsDosAndCriticalCode) {
  // 83 is the code for a call that failed on a critical error, and each such row names the error
  // remembered with it. Bad media and write protection let an open pass and strike at the
  // transfer, while a drive that is not ready already fails the open.
  constexpr FaultCase kCases[] = {
      {"none", Action::write, 0, -1, 4},
      {"not_ready", Action::open_read, 83, critical_code::kNotReady},
      {"not_ready", Action::create, 83, critical_code::kNotReady},
      {"not_ready", Action::make_folder, 83, critical_code::kNotReady},
      {"media_error", Action::open_read, 0, -1},
      {"media_error", Action::read, 83, critical_code::kReadFault},
      {"media_error", Action::write, 83, critical_code::kWriteFault},
      {"write_protected", Action::open_read_write, 0, -1},
      {"write_protected", Action::read, 0, -1},
      {"write_protected", Action::write, 83, critical_code::kWriteProtected},
      {"write_protected", Action::create, 83, critical_code::kWriteProtected},
      {"write_protected", Action::make_folder, 83, critical_code::kWriteProtected},
      {"write_protected", Action::delete_file, 83, critical_code::kWriteProtected},
      {"disk_full", Action::create, 0, -1},
      {"disk_full", Action::write, 0, -1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.fault) + " action " + std::to_string(int(c.action)));
    // The fault is written into the drive's entry and replaces the one of the row before, so no
    // row has to undo its own.
    ASSERT_TRUE(parse_drive_fault(c.fault, dos().drives[kDriveC].fault));
    clear_critical_error(dos());
    uint16_t handle = 0;
    uint16_t code = 0;
    uint32_t count = 0;
    std::vector<uint8_t> buffer(4);
    const char* file = "\\KORVANTA\\KORV.DAT";
    switch (c.action) {
      case Action::open_read:
        code = dos_open(dos(), file, DosAccess::read, handle);
        break;
      case Action::open_read_write:
        code = dos_open(dos(), file, DosAccess::read_write, handle);
        break;
      case Action::read:
        ASSERT_EQ(dos_open(dos(), file, DosAccess::read_write, handle), 0);
        code = dos_read(dos(), handle, buffer, count);
        break;
      case Action::write: {
        // Appends to a file of its own, so a full disk has no bytes to overwrite.
        write_c("korvanta/scratch.dat", "old");
        // The host file was just rewritten as "old", so bytes added by an earlier row do not carry
        // over.
        ASSERT_EQ(dos_open(dos(), "\\KORVANTA\\SCRATCH.DAT", DosAccess::read_write, handle), 0);
        uint32_t position = 0;
        ASSERT_EQ(dos_seek(dos(), handle, 0, SeekOrigin::end, position), 0);
        code = dos_write(dos(), handle, bytes_of("data"), count);
        EXPECT_EQ(count, c.written);
        break;
      }
      case Action::create:
        code = dos_create(dos(), "\\NEW.TXT", false, handle);
        break;
      case Action::make_folder:
        code = dos_make_folder(dos(), "\\NEWDIR");
        break;
      case Action::delete_file:
        code = dos_delete_file(dos(), file);
        break;
    }
    EXPECT_EQ(code, c.code);
    auto critical = remembered_critical_error(dos());
    EXPECT_EQ(critical ? int{*critical} : -1, c.critical);
    // Some actions leave a handle open and others never get one; closing all of them keeps the
    // rows from using up the table.
    close_all();
  }
  // Reads, refused writes and the refused delete all went to this file, so its bytes must be
  // unchanged.
  EXPECT_EQ(read_host(drive_c_ + "/korvanta/Korv.dat"), "0123456789");
}

TEST_F(DosFiles, ANotReadyWindowHitsOnlyThoseOpens) {
  ASSERT_TRUE(parse_drive_fault("not_ready:3-4", dos().drives[kDriveC].fault));
  // Opens are counted from 1 and both ends of the window belong to it, so the 83s stand at indexes
  // 2 and 3. Failed opens count too: otherwise the window would never pass and the fifth open
  // would fail as well.
  const uint16_t kExpected[] = {0, 0, 83, 83, 0};
  for (int open = 0; open < 5; ++open) {
    clear_critical_error(dos());
    uint16_t handle = 0;
    EXPECT_EQ(dos_open(dos(), "\\KORVANTA\\KORV.DAT", DosAccess::read, handle), kExpected[open]) << "open " << open + 1;
    EXPECT_EQ(remembered_critical_error(dos()).has_value(), kExpected[open] != 0) << "open " << open + 1;
    close_all();
  }
}

TEST_F(DosFiles, AMissingDriveFolderIsNotReady) {
  // With the mapped host folder gone, the drive answers like one without a disk: a critical error,
  // not path not found.
  map_drive_folder(dos(), kDriveC, base_ + "/gone");
  uint16_t handle = 0;
  EXPECT_EQ(dos_open(dos(), "C:\\KORV.DAT", DosAccess::read, handle), dos_code::kFailOnCritical);
  EXPECT_EQ(remembered_critical_error(dos()), critical_code::kNotReady);
  clear_critical_error(dos());
  EXPECT_FALSE(remembered_critical_error(dos()).has_value());
}

TEST_F(DosFiles, AConfiguredFreeSpaceIsTheMostTheDriveAccepts) {
  // A reference, because the limit must reach the entry the calls use and used_bytes is read from
  // it at the end.
  DriveEntry& drive = dos().drives[kDriveC];
  drive.free_bytes_set = true;
  drive.free_bytes = 6;
  uint16_t handle = 0;
  ASSERT_EQ(dos_create(dos(), "\\FULL.TXT", false, handle), 0);
  uint32_t count = 0;
  ASSERT_EQ(dos_write(dos(), handle, bytes_of("abcd"), count), 0);
  EXPECT_EQ(count, 4u);
  // 4 of the 6 bytes are taken, so only "ef" fits. The call still returns 0, and the caller learns
  // of the full disk from the short count.
  ASSERT_EQ(dos_write(dos(), handle, bytes_of("efgh"), count), 0);
  EXPECT_EQ(count, 2u);  // stores fewer bytes: the disk is full
  uint32_t position = 0;
  ASSERT_EQ(dos_seek(dos(), handle, 0, SeekOrigin::start, position), 0);
  ASSERT_EQ(dos_write(dos(), handle, bytes_of("AB"), count), 0);
  EXPECT_EQ(count, 2u);  // overwriting needs no room
  dos_close(dos(), handle);
  EXPECT_EQ(read_host(drive_c_ + "/FULL.TXT"), "ABcdef");
  ASSERT_EQ(dos_delete_file(dos(), "\\FULL.TXT"), 0);
  // Deleting the file gives its 6 bytes back to the configured space.
  EXPECT_EQ(drive.used_bytes, 0u);
}

}  // namespace
}  // namespace korvanta
