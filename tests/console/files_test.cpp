/*
 * Drives DosFiles on a test machine whose C: is a host folder, and checks the error number of each
 * failure beside the bytes, positions and handles that result. A file is opened under a number,
 * used through that number and closed again, which must also free its entry in the machine's
 * handle table. Input files and binary files are kept apart throughout, because byte reads and
 * seeks are refused on the former. Faults are planted on the drive itself, so they reach DosFiles
 * the way a real drive's would.
 */
#include "console/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "console/error.h"
#include "platform/dos/dos_folders.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

constexpr std::string_view kTenBytes = "0123456789";
// 26 small letters and 4 capitals; no character occurs twice, so a wrong position always shows in
// the bytes read.
constexpr std::string_view kThirtyBytes = "abcdefghijklmnopqrstuvwxyzABCD";

// Keeps one DosFiles per test on the machine that DosDriveTest sets up.
class FilesTest : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    write_c("TEN.DAT", std::string(kTenBytes));
    write_c("THIRTY.DAT", std::string(kThirtyBytes));
    write_c("LOCKED.DAT", "locked");
    // Without write permission the file can be opened for input but not in binary mode, which
    // wants to write as well.
    chmod((drive_c_ + "/LOCKED.DAT").c_str(), 0444);
    std::filesystem::create_directories(drive_c_ + "/KORVANTA");
    files_.emplace(*machine_);
  }

  // Looks through the whole handle table of the machine, not just the files of files_, so a handle
  // left behind by a failed open is noticed too.
  bool handles_in_use() const {
    for (const auto& entry : machine_->state().dos.handles) {
      if (entry.in_use) return true;
    }
    return false;
  }

  DosFiles& files() { return *files_; }

  // Optional because the machine it is built on exists only after the base class has run its
  // SetUp.
  std::optional<DosFiles> files_;
};

TEST_F(FilesTest, OpeningRaisesTheNumbersOfItsFailures) {
  struct Case {
    const char* name;
    FileMode mode;
    int error;
  };
  // An empty name gives 64 before the mode matters. A missing folder gives 76 even in binary mode,
  // which creates a missing file but not the folder for it.
  const Case kCases[] = {
      {"FEHLT.DAT", FileMode::input, 53},
      {"", FileMode::input, 64},
      {"", FileMode::binary, 64},
      {"NIRGENDS\\TEN.DAT", FileMode::input, 76},
      {"NIRGENDS\\NEU.DAT", FileMode::binary, 76},
      {"LOCKED.DAT", FileMode::binary, 75},
      {"LOCKED.DAT", FileMode::input, 0},
      {"KORVANTA", FileMode::input, 75},
      {"Q:\\TEN.DAT", FileMode::input, 53},  // a drive that is not mapped
      {"ten.dat", FileMode::input, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(raised_error([&] { files().open_file(1, c.name, c.mode); }), c.error) << "'" << c.name << "'";
    EXPECT_EQ(files().is_open(1), c.error == 0) << "'" << c.name << "'";
    // Runs after a failed open as well, where the number is free and closing it does nothing.
    // After a successful one it is needed, or the next case would get 55.
    files().close_file(1);
    EXPECT_FALSE(handles_in_use()) << "'" << c.name << "'";
  }
}

TEST_F(FilesTest, BinaryModeCreatesAMissingFileEmptyUnderItsUpperCaseName) {
  // The name is given in small letters and must reach the host as NEU.DAT. Length 0 is checked
  // while the file is open, its contents after closing.
  files().open_file(1, "neu.dat", FileMode::binary);
  EXPECT_EQ(files().file_length(1), 0u);
  files().close_file(1);
  EXPECT_TRUE(exists_c("NEU.DAT"));
  EXPECT_EQ(read_host(drive_c_ + "/NEU.DAT"), "");
}

TEST_F(FilesTest, ANumberInUseIsRefusedAndClosingAFreeNumberIsIgnored) {
  files().open_file(1, "TEN.DAT", FileMode::input);
  EXPECT_EQ(raised_error([&] { files().open_file(1, "THIRTY.DAT", FileMode::input); }), 55);
  EXPECT_EQ(raised_error([&] { files().close_file(2); }), 0);
  files().close_file(1);
  EXPECT_EQ(raised_error([&] { files().close_file(1); }), 0);
  // Once closed, the number can be used again, even in the other mode.
  EXPECT_EQ(raised_error([&] { files().open_file(1, "THIRTY.DAT", FileMode::binary); }), 0);
  // 0 is no file number and raises 52, although number 1 is open at this point.
  EXPECT_EQ(raised_error([&] { files().open_file(0, "TEN.DAT", FileMode::input); }), 52);
}

TEST_F(FilesTest, ReadsAreShortAtTheEndWithoutAnError) {
  files().open_file(1, "TEN.DAT", FileMode::binary);
  // Twelve bytes are asked for and ten are there. The position then stands at the end, so the next
  // read gives an empty string and no error.
  EXPECT_EQ(files().read_bytes(1, 12), kTenBytes);
  EXPECT_EQ(files().read_bytes(1, 12), "");
  EXPECT_EQ(files().read_bytes(1, 0), "");
}

TEST_F(FilesTest, PositionsCountFromZero) {
  files().open_file(1, "THIRTY.DAT", FileMode::binary);
  // Position 7 is the eighth byte, "h"; the twelve bytes from there run from "h" to "s".
  files().seek_file(1, 7);
  EXPECT_EQ(files().read_bytes(1, 12), kThirtyBytes.substr(7, 12));
  // Past the end a read finds nothing.
  files().seek_file(1, 100);
  EXPECT_EQ(files().read_bytes(1, 5), "");
}

TEST_F(FilesTest, TheLengthLeavesThePosition) {
  files().open_file(1, "THIRTY.DAT", FileMode::binary);
  // Five bytes put the position at 5. If file_length found its answer by seeking to the end
  // without going back, the last read would give nothing instead of "fgh".
  EXPECT_EQ(files().read_bytes(1, 5), kThirtyBytes.substr(0, 5));
  EXPECT_EQ(files().file_length(1), kThirtyBytes.size());
  EXPECT_EQ(files().read_bytes(1, 3), kThirtyBytes.substr(5, 3));
}

TEST_F(FilesTest, ByteAccessNeedsAnOpenBinaryFileAndValuesInRange) {
  files().open_file(1, "TEN.DAT", FileMode::input);
  files().open_file(2, "THIRTY.DAT", FileMode::binary);
  struct Case {
    const char* what;
    std::function<void()> operation;
    int error;
  };
  // A free number is 52, a wrong mode 54. Counts must lie in 0 to 32767, else 5; positions in 0 to
  // 4294967295, else 6. The limits are tried from both sides. Number 3 is never opened here.
  const Case kCases[] = {
      {"length of a free number", [&] { files().file_length(3); }, 52},
      {"read of a free number", [&] { files().read_bytes(3, 1); }, 52},
      {"seek of a free number", [&] { files().seek_file(3, 0); }, 52},
      {"read of an input file", [&] { files().read_bytes(1, 1); }, 54},
      {"seek of an input file", [&] { files().seek_file(1, 0); }, 54},
      {"length of an input file", [&] { files().file_length(1); }, 0},
      {"read of 32768", [&] { files().read_bytes(2, 32768); }, 5},
      {"read of -1", [&] { files().read_bytes(2, -1); }, 5},
      {"read of 32767", [&] { files().read_bytes(2, 32767); }, 0},
      {"seek to -1", [&] { files().seek_file(2, -1); }, 6},
      {"seek to 2^32", [&] { files().seek_file(2, 4294967296); }, 6},
      {"seek to 2^32-1", [&] { files().seek_file(2, 4294967295); }, 0},
  };
  for (const Case& c : kCases) EXPECT_EQ(raised_error(c.operation), c.error) << c.what;
}

TEST_F(FilesTest, ClosingAllFreesEveryNumberAndHandle) {
  files().open_file(1, "TEN.DAT", FileMode::input);
  files().open_file(2, "THIRTY.DAT", FileMode::binary);
  files().close_all_files();
  EXPECT_FALSE(files().is_open(1));
  EXPECT_FALSE(files().is_open(2));
  EXPECT_FALSE(handles_in_use());
}

TEST_F(FilesTest, FilesCarriedOverGoOnWhereTheyWere) {
  files().open_file(1, "THIRTY.DAT", FileMode::binary);
  files().open_file(3, "TEN.DAT", FileMode::input);
  EXPECT_EQ(files().read_bytes(1, 4), kThirtyBytes.substr(0, 4));
  // carried_files takes down where each file stands. Number 2 is left free on purpose: the files
  // must come back under their old numbers, 1 and 3, not packed together.
  const std::vector<CarriedFile> carried = files().carried_files();

  DosFiles module_files(*machine_);  // the module that takes the program's place
  module_files.adopt_carried_files(carried);
  // "abcd" was read before the change, so "efgh" must follow. The handle and its position live in
  // the machine, which both DosFiles objects share.
  EXPECT_EQ(module_files.read_bytes(1, 4), kThirtyBytes.substr(4, 4));
  EXPECT_EQ(raised_error([&] { module_files.read_bytes(3, 1); }), 54) << "still an input file";
  // An adopted file occupies its number just like one opened here.
  EXPECT_EQ(raised_error([&] { module_files.open_file(3, "TEN.DAT", FileMode::input); }), 55);
  module_files.close_all_files();
  EXPECT_FALSE(handles_in_use());
}

// make_directory answers 5 for each of its failures, change_directory 76, whatever the cause was.
TEST_F(FilesTest, DirectoryFailuresAreFiveAndSeventySix) {
  EXPECT_EQ(raised_error([&] { files().make_directory("C:\\KORVANTA"); }), 5) << "an existing folder";
  EXPECT_EQ(raised_error([&] { files().make_directory("C:\\A\\B"); }), 5) << "a missing parent";
  EXPECT_EQ(raised_error([&] { files().make_directory("Q:\\NEU"); }), 5) << "a drive that is not mapped";
  EXPECT_EQ(raised_error([&] { files().make_directory("C:\\NEU"); }), 0);
  EXPECT_TRUE(exists_c("NEU"));

  EXPECT_EQ(raised_error([&] { files().change_directory("C:\\FEHLT"); }), 76);
  EXPECT_EQ(raised_error([&] { files().change_directory("Q:\\"); }), 76);
  EXPECT_EQ(raised_error([&] { files().change_directory("C:\\TEN.DAT"); }), 76);
  // No drive is named, so the path is taken on the current drive, C:. The folder is then kept
  // without its leading backslash.
  EXPECT_EQ(raised_error([&] { files().change_directory("\\KORVANTA"); }), 0);
  EXPECT_EQ(dos_current_folder(dos(), kDriveC), "KORVANTA");
  // The name is now relative to C:\KORVANTA.
  write_c("KORVANTA/INNEN.DAT", "x");
  EXPECT_EQ(raised_error([&] { files().open_file(1, "INNEN.DAT", FileMode::input); }), 0);
}

TEST_F(FilesTest, DriveFaultsReachTheProgramAsTheirErrorNumbers) {
  struct Case {
    const char* what;
    FaultKind fault;
    const char* name;
    FileMode mode;
    int open_error;
    // Looked at only for binary files that opened; elsewhere the 0 just fills the column.
    int read_error;  // of a byte read after an open that succeeded
  };
  // Write protection strikes when a file has to be created, not when an existing one is opened.
  // Input mode reads ahead while opening, so a media error is raised by the open itself; binary
  // mode opens without reading and meets it at the first read.
  const Case kCases[] = {
      {"not ready, input", FaultKind::not_ready, "TEN.DAT", FileMode::input, 71, 0},
      {"not ready, binary", FaultKind::not_ready, "TEN.DAT", FileMode::binary, 71, 0},
      {"write-protected, creating", FaultKind::write_protected, "NEU.DAT", FileMode::binary, 70, 0},
      {"write-protected, existing", FaultKind::write_protected, "TEN.DAT", FileMode::binary, 0, 0},
      {"write-protected, input", FaultKind::write_protected, "TEN.DAT", FileMode::input, 0, 0},
      {"media error, read-ahead", FaultKind::media_error, "TEN.DAT", FileMode::input, 72, 0},
      {"media error, byte read", FaultKind::media_error, "TEN.DAT", FileMode::binary, 0, 72},
  };
  for (const Case& c : kCases) {
    dos().drives[kDriveC].fault = DriveFault{c.fault, false, 0, 0};
    EXPECT_EQ(raised_error([&] { files().open_file(1, c.name, c.mode); }), c.open_error) << c.what;
    EXPECT_EQ(files().is_open(1), c.open_error == 0) << c.what;
    if (files().is_open(1) && c.mode == FileMode::binary) {
      EXPECT_EQ(raised_error([&] { files().read_bytes(1, 4); }), c.read_error) << c.what;
    }
    // The fault is still in place here: the handle must come free on a faulty drive too.
    files().close_file(1);
    EXPECT_FALSE(handles_in_use()) << c.what;
    // Each case starts from a sound drive, and the check after the loop needs one to look for
    // NEU.DAT.
    dos().drives[kDriveC].fault = DriveFault{};
  }
  EXPECT_FALSE(exists_c("NEU.DAT")) << "nothing is created on a write-protected disk";
}

// The drive's own number, 71 for not ready, does not come through here as it does when a file is
// opened.
TEST_F(FilesTest, DirectoryOperationsOnAFaultyDriveKeepTheirNumbers) {
  dos().drives[kDriveC].fault = DriveFault{FaultKind::not_ready, false, 0, 0};
  EXPECT_EQ(raised_error([&] { files().make_directory("C:\\NEU"); }), 5);
  EXPECT_EQ(raised_error([&] { files().change_directory("C:\\KORVANTA"); }), 76);
}

}  // namespace
}  // namespace korvanta
