/*
 * Checks the DOS folder calls, and the file calls that depend on them, against a host folder
 * mapped as drive C:. The tests hand DOS paths to the calls and compare the codes, and in places
 * look at the host folder to see what was really made or removed. The drive's current folder and
 * the current drive live in the shared DOS state, so a change made by one call decides how later
 * relative paths resolve. Several tables build on that and depend on the order of their rows.
 */
#include "platform/dos/dos_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_files.h"
#include "tests/platform/dos_test_drive.h"

namespace korvanta {
namespace {

// Its korvanta folder mixes names DOS can see with three it must not list: one too long for 8.3,
// one starting with a dot, and a link that leads out of the drive.
class DosFolders : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    std::filesystem::create_directories(drive_c_ + "/korvanta/sub");
    write_c("korvanta/Korv_001.dat", "12345");
    write_c("korvanta/korv_002.dat", "123");
    write_c("korvanta/readme.markdown", "long name");
    write_c("korvanta/.hidden", "host only");
    write_c("korvanta/ro.txt", "r");
    chmod((drive_c_ + "/korvanta/ro.txt").c_str(), 0444);
    std::filesystem::create_symlink(base_ + "/outside/secret.txt", drive_c_ + "/korvanta/link.dat");
  }
};

TEST_F(DosFolders, MakeFolderRefusesWhatExistsInAnyCase) {
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  // The order matters: the first row makes NEW, so "\new" then meets an existing folder. 5 is also
  // the answer for a file of that name, for the root and for a device; 15 is a drive that is not
  // mapped.
  constexpr Case kCases[] = {
      {"\\NEW", 0},         {"\\new", 5}, {"\\KORVANTA", 5}, {"\\Korvanta\\SUB", 5}, {"\\KORVANTA\\RO.TXT", 5},
      {"\\NOPARENT\\X", 3}, {"\\", 5},    {"NUL", 5},        {"Q:\\X", 15},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos_make_folder(dos(), c.path), c.code) << c.path;
  EXPECT_TRUE(std::filesystem::is_directory(drive_c_ + "/NEW"));
  // The refused calls must not leave an upper-case twin beside the host's korvanta.
  EXPECT_FALSE(exists_c("KORVANTA"));
}

TEST_F(DosFolders, ChangeFolderMovesTheDrivesCurrentFolderOnly) {
  ASSERT_EQ(dos_change_folder(dos(), "\\korvanta\\sub"), 0);
  EXPECT_EQ(dos_current_folder(dos(), kDriveC), "KORVANTA\\SUB");
  // Climbs from KORVANTA\SUB to KORVANTA, which the relative open below relies on.
  ASSERT_EQ(dos_change_folder(dos(), ".."), 0);
  uint16_t handle = 0;
  EXPECT_EQ(dos_open(dos(), "KORV_001.DAT", DosAccess::read, handle), 0);  // relative to it
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  constexpr Case kCases[] = {
      {"\\NOPE", 3}, {"\\KORVANTA\\KORV_001.DAT", 3}, {"\\KORVANTA\\LINK.DAT", 3}, {"NUL", 3}, {"D:\\", 15},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos_change_folder(dos(), c.path), c.code) << c.path;
  // None of the failed changes above may move the current folder.
  EXPECT_EQ(dos_current_folder(dos(), kDriveC), "KORVANTA");
  // Only one level is left to climb; the further ".." steps stay at the root, whose name is the
  // empty string.
  ASSERT_EQ(dos_change_folder(dos(), "..\\..\\.."), 0);
  EXPECT_EQ(dos_current_folder(dos(), kDriveC), "");
}

TEST_F(DosFolders, RemoveFolderKeepsCurrentAndNonEmptyFolders) {
  // Makes SUB current, so that both it and its parent KORVANTA are refused with 16 below.
  ASSERT_EQ(dos_change_folder(dos(), "\\KORVANTA\\SUB"), 0);
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  constexpr Case kCases[] = {
      {"\\KORVANTA\\SUB", 16}, {"\\KORVANTA", 16}, {"\\NOPE", 3}, {"\\KORVANTA\\KORV_001.DAT", 3}, {"\\", 5},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos_remove_folder(dos(), c.path), c.code) << c.path;
  // Leaves SUB, which could not be removed while it or a folder below it is current.
  ASSERT_EQ(dos_change_folder(dos(), "\\"), 0);
  // Only the host sees .hidden, but the folder is not empty for all that.
  for (const char* name : {"korvanta/Korv_001.dat", "korvanta/korv_002.dat", "korvanta/readme.markdown",
                           "korvanta/ro.txt", "korvanta/link.dat"}) {
    std::filesystem::remove(drive_c_ + "/" + name);
  }
  ASSERT_EQ(dos_remove_folder(dos(), "\\KORVANTA\\SUB"), 0);
  // SUB is already gone, so .hidden is all that is left to cause this refusal.
  EXPECT_EQ(dos_remove_folder(dos(), "\\KORVANTA"), dos_code::kAccessDenied);
  EXPECT_TRUE(exists_c("korvanta/.hidden"));
}

TEST_F(DosFolders, ListingShowsOnlyWhatDosCanName) {
  std::vector<DosDirEntry> entries;
  ASSERT_EQ(dos_list_folder(dos(), "\\KORVANTA\\*.DAT", entries), 0);
  // link.dat fits the pattern too, but as a link it is left out, so two entries remain.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "KORV_001.DAT");
  EXPECT_EQ(entries[0].info.size_bytes, 5u);
  EXPECT_EQ(entries[1].name, "KORV_002.DAT");

  ASSERT_EQ(dos_list_folder(dos(), "c:\\korvanta\\*.*", entries), 0);
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  // Names come back in upper case and sorted, and the index checks below rely on that order: 2 is
  // RO.TXT and 3 is SUB.
  EXPECT_EQ(names, (std::vector<std::string>{"KORV_001.DAT", "KORV_002.DAT", "RO.TXT", "SUB"}));
  EXPECT_TRUE(entries[2].info.read_only);
  EXPECT_TRUE(entries[3].info.is_folder);
  EXPECT_EQ(dos_list_folder(dos(), "\\NOPE\\*.*", entries), dos_code::kPathNotFound);
}

TEST_F(DosFolders, FileInfoTellsFilesFoldersAndDevicesApart) {
  struct Case {
    std::string_view path;
    uint16_t code;
    bool is_folder;
    DosDevice device;
    uint32_t size;
  };
  constexpr Case kCases[] = {
      {"\\KORVANTA\\KORV_001.DAT", 0, false, DosDevice::none, 5},
      {"\\korvanta", 0, true, DosDevice::none, 0},
      {"\\", 0, true, DosDevice::none, 0},
      {"\\KORVANTA\\NUL", 0, false, DosDevice::nul, 0},  // IF EXIST KORVANTA\NUL
      {"\\NOPE\\NUL", 3, false, DosDevice::none, 0},
      {"\\KORVANTA\\NOPE.DAT", 2, false, DosDevice::none, 0},
      {"\\KORVANTA\\README.MAR", 2, false, DosDevice::none, 0},  // the long host name stays unseen
      {"\\KORVANTA\\LINK.DAT", 5, false, DosDevice::none, 0},
  };
  for (const auto& c : kCases) {
    // A fresh info for each row, so that a failed call is seen to leave the defaults: no folder,
    // no device, size 0.
    DosFileInfo info;
    EXPECT_EQ(dos_file_info(dos(), c.path, info), c.code) << c.path;
    EXPECT_EQ(info.is_folder, c.is_folder) << c.path;
    EXPECT_EQ(info.device, c.device) << c.path;
    EXPECT_EQ(info.size_bytes, c.size) << c.path;
  }
}

TEST_F(DosFolders, DeleteRemovesOnlyPlainWritableFiles) {
  struct Case {
    std::string_view path;
    uint16_t code;
  };
  // The lower-case row deletes the file, so the same name in upper case is then missing and gives
  // 2. The rows cannot be reordered.
  constexpr Case kCases[] = {
      {"\\KORVANTA\\NOPE.DAT", 2}, {"\\KORVANTA\\SUB", 5},          {"\\KORVANTA\\RO.TXT", 5},
      {"\\KORVANTA\\NUL", 5},      {"\\KORVANTA\\korv_001.dat", 0}, {"\\KORVANTA\\KORV_001.DAT", 2},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos_delete_file(dos(), c.path), c.code) << c.path;
  EXPECT_FALSE(exists_c("korvanta/Korv_001.dat"));
}

TEST_F(DosFolders, SelectDriveTakesOnlyMappedDrives) {
  EXPECT_FALSE(dos_select_drive(dos(), 3));
  // A refused selection leaves the current drive as it was.
  EXPECT_EQ(dos().current_drive, kDriveC);
  map_drive_folder(dos(), 3, drive_c_ + "/korvanta");
  EXPECT_TRUE(dos_select_drive(dos(), 3));
  uint16_t handle = 0;
  // The path names no drive, and this file lies in korvanta, not in the root of C:. It is found
  // only if the newly selected drive is the one searched.
  EXPECT_EQ(dos_open(dos(), "KORV_002.DAT", DosAccess::read, handle), 0);
}

}  // namespace
}  // namespace korvanta
