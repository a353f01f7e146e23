/*
 * Renames files through the DOS layer on a temporary host folder mapped as C: and checks the
 * outcome from two sides, by the DOS code returned and by what the host folder holds afterwards.
 * SetUp builds a small tree with mixed-case names, a read-only file, a link and a second drive.
 * The tests then go through refusals, renames that succeed, and a folder or drive that cannot be
 * written.
 */
#include "platform/dos/dos_rename.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_critical.h"
#include "platform/dos/dos_drive_settings.h"
#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_folders.h"
#include "tests/platform/dos_test_drive.h"

namespace korvanta {
namespace {

class DosRename : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    std::filesystem::create_directories(drive_c_ + "/korvanta/sub");
    write_c("korvanta/Korv_001.dat", "12345");
    write_c("korvanta/korv_002.dat", "123");
    write_c("korvanta/ro.txt", "r");
    chmod((drive_c_ + "/korvanta/ro.txt").c_str(), 0444);
    // The link leads out of the drive's folder, so a rename that followed it would reach
    // secret.txt instead of the link itself.
    std::filesystem::create_symlink(base_ + "/outside/secret.txt", drive_c_ + "/korvanta/link.dat");
    // Drive indexes count from 0 here, so 3 is D:, the second drive needed for the cross-drive
    // case (code 17).
    map_drive_folder(dos(), 3, base_ + "/outside");
  }
};

TEST_F(DosRename, RefusesWhatDosRefuses) {
  struct Case {
    std::string_view from, to;
    uint16_t code;
  };
  constexpr Case kCases[] = {
      {"\\KORVANTA\\NOPE.DAT", "\\KORVANTA\\X.DAT", 2},
      {"\\NOPE\\KORV_001.DAT", "\\KORVANTA\\X.DAT", 3},
      {"\\KORVANTA\\KORV_001.DAT", "\\NOPE\\X.DAT", 3},
      {"\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\korv_002.dat", 5},  // exists, in any case
      {"\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\KORV_001.DAT", 5},  // itself
      {"\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\SUB", 5},
      {"\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\NUL", 5},
      {"\\KORVANTA\\NUL", "\\KORVANTA\\X.DAT", 5},
      {"\\KORVANTA\\SUB", "\\KORVANTA\\X", 5},           // a folder
      {"\\KORVANTA\\LINK.DAT", "\\KORVANTA\\X.DAT", 5},  // a link
      {"\\KORVANTA\\KORV_001.DAT", "D:\\X.DAT", 17},
      {"\\KORVANTA\\KORV_001.DAT", "Q:\\X.DAT", 15},
      {"\\", "\\X", 5},
  };
  for (const auto& c : kCases) EXPECT_EQ(dos_rename_file(dos(), c.from, c.to), c.code) << c.from << " " << c.to;
  EXPECT_EQ(read_host(drive_c_ + "/korvanta/Korv_001.dat"), "12345");
  EXPECT_EQ(read_host(drive_c_ + "/korvanta/korv_002.dat"), "123");
  EXPECT_TRUE(std::filesystem::is_symlink(drive_c_ + "/korvanta/link.dat"));
  // Both spellings are checked because a host that tells case apart could hold the new name under
  // either folder.
  EXPECT_FALSE(exists_c("korvanta/X.DAT"));
  EXPECT_FALSE(exists_c("KORVANTA/X.DAT"));
  EXPECT_EQ(read_host(base_ + "/outside/secret.txt"), "secret");
  EXPECT_FALSE(std::filesystem::exists(base_ + "/outside/X.DAT"));
}

TEST_F(DosRename, RenamesInItsFolderAndIntoAnotherAndTheListingsFollow) {
  // Looked up first, so that the folders' listings are kept and must follow.
  DosFileInfo info;
  ASSERT_EQ(dos_file_info(dos(), "\\KORVANTA\\KORV_002.DAT", info), 0);
  // The miss answers 2, not 3, so SUB itself was found and searched; the second rename below moves
  // a file into it.
  ASSERT_EQ(dos_file_info(dos(), "\\KORVANTA\\SUB\\NOPE", info), 2);

  ASSERT_EQ(dos_rename_file(dos(), "\\korvanta\\korv_001.dat", "\\KORVANTA\\NEU.DAT"), 0);
  EXPECT_EQ(read_host(drive_c_ + "/korvanta/NEU.DAT"), "12345");
  EXPECT_FALSE(exists_c("korvanta/Korv_001.dat"));
  EXPECT_EQ(dos_file_info(dos(), "\\KORVANTA\\KORV_001.DAT", info), 2);
  ASSERT_EQ(dos_file_info(dos(), "\\KORVANTA\\NEU.DAT", info), 0);
  EXPECT_EQ(info.size_bytes, 5u);

  ASSERT_EQ(dos_change_folder(dos(), "\\KORVANTA"), 0);
  // Neither path has a leading backslash, so both are resolved from the current folder set just
  // above.
  ASSERT_EQ(dos_rename_file(dos(), "KORV_002.DAT", "SUB\\ZWEI.DAT"), 0);
  EXPECT_EQ(read_host(drive_c_ + "/korvanta/sub/ZWEI.DAT"), "123");
  EXPECT_EQ(dos_file_info(dos(), "KORV_002.DAT", info), 2);
  EXPECT_EQ(dos_file_info(dos(), "SUB\\ZWEI.DAT", info), 0);

  // The read-only attribute guards the contents, not the name.
  EXPECT_EQ(dos_rename_file(dos(), "RO.TXT", "NUR.TXT"), 0);
  EXPECT_TRUE(exists_c("korvanta/NUR.TXT"));
}

TEST_F(DosRename, AFolderTheOwnerMayNotWriteOrAProtectedDriveKeepsTheName) {
  // Without write permission on the folder the host cannot change its names. The second rename
  // fails too, although its target is the root, because the old name must leave this folder.
  chmod((drive_c_ + "/korvanta").c_str(), 0555);
  EXPECT_EQ(dos_rename_file(dos(), "\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\NEU.DAT"), dos_code::kAccessDenied);
  EXPECT_EQ(dos_rename_file(dos(), "\\KORVANTA\\KORV_001.DAT", "\\NEU.DAT"), dos_code::kAccessDenied);
  chmod((drive_c_ + "/korvanta").c_str(), 0755);

  ASSERT_TRUE(parse_drive_fault("write_protected", dos().drives[kDriveC].fault));
  // Cleared first, so that the critical error read back below can only come from this rename.
  clear_critical_error(dos());
  EXPECT_EQ(dos_rename_file(dos(), "\\KORVANTA\\KORV_001.DAT", "\\KORVANTA\\NEU.DAT"), dos_code::kFailOnCritical);
  EXPECT_EQ(remembered_critical_error(dos()), critical_code::kWriteProtected);
  EXPECT_TRUE(exists_c("korvanta/Korv_001.dat"));
  EXPECT_FALSE(exists_c("korvanta/NEU.DAT"));
}

}  // namespace
}  // namespace korvanta
