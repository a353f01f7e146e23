/*
 * Builds the DOS drive table from environment variables, configuration values, the start folder
 * and the installer's source, then checks the mapping, the current drive and the error texts. Each
 * test changes the fixture's inputs first and then calls setup, which hands them to setup_drives
 * through lookups that read the fixture's maps. A test may call setup again after a change to
 * check the new outcome. The later tests also go through the DOS file calls, to see what a mapped
 * drive lets a program do.
 */
#include "platform/dos/dos_drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_codes.h"
#include "platform/dos/dos_drive_settings.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_folders.h"
#include "tests/platform/dos_test_drive.h"
#include "tests/support/disk_images.h"

namespace korvanta {
namespace {

using Values = std::map<std::string, std::string>;

class DosDrives : public DosDriveTest {
 protected:
  void SetUp() override {
    DosDriveTest::SetUp();
    prefix_ = base_ + "/prefix";
    // Lies beside the prefix, not inside its drive_c, so by default the start folder becomes drive
    // A:.
    start_ = base_ + "/elsewhere";
    tools_ = base_ + "/tools";
    std::filesystem::create_directories(start_);
    std::filesystem::create_directories(tools_);
    // The host file that drive Z: presents as COMMAND.COM.
    write_host(tools_ + "/korvanta-command", "the interpreter");
    environment_["KORVANTA_PREFIX"] = prefix_;
  }

  // Returns setup_drives' result and leaves its message in error, for tests that expect a refusal.
  // The lookups capture this and read the maps when called, so changes to the maps count from the
  // next setup on.
  bool setup(std::string& error) {
    DriveSources sources;
    sources.environment = [this](std::string_view name) -> std::optional<std::string> {
      auto found = environment_.find(std::string(name));
      if (found == environment_.end()) return std::nullopt;
      return found->second;
    };
    sources.config = [this](std::string_view section, std::string_view key) -> std::optional<std::string> {
      // Section and key are joined with a dot, so section "drive_d" and key "folder" find the
      // entry "drive_d.folder".
      auto found = config_.find(std::string(section) + "." + std::string(key));
      if (found == config_.end()) return std::nullopt;
      return found->second;
    };
    sources.start_folder = start_;
    sources.tools_folder = tools_;
    sources.source_drive_a = source_drive_a_;
    return setup_drives(dos(), sources, error);
  }

  void setup() {
    std::string error;
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper;
    // the calling test runs on.
    ASSERT_TRUE(setup(error)) << error;
  }

  std::string folder_of(uint8_t drive) { return dos().drives[drive].host_folder; }
  DriveKind kind_of(uint8_t drive) { return dos().drives[drive].kind; }

  std::string prefix_, start_, tools_;
  std::string source_drive_a_;  // the installer's --from
  Values environment_;
  Values config_;  // "section.key"
};

TEST_F(DosDrives, DefaultsMakeDriveCInThePrefixAndTheStartFolderTheDiskette) {
  setup();
  EXPECT_EQ(folder_of(kDriveC), prefix_ + "/drive_c");
  EXPECT_TRUE(std::filesystem::is_directory(prefix_ + "/drive_c"));
  // Drives count from 0 for A:, so these are D:, E: and F:.
  for (int drive : {3, 4, 5}) {
    EXPECT_EQ(kind_of(static_cast<uint8_t>(drive)), DriveKind::unmapped) << "drive " << drive;
  }
  EXPECT_EQ(kind_of(kDriveA), DriveKind::folder);
  EXPECT_EQ(folder_of(kDriveA), start_);
  EXPECT_EQ(dos().drives[kDriveA].format, DiskFormat::diskette_1200k);
  EXPECT_EQ(dos().current_drive, kDriveA);
  EXPECT_EQ(dos_current_folder(dos(), kDriveA), "");
  EXPECT_EQ(kind_of(kDriveZ), DriveKind::tools);
}

TEST_F(DosDrives, AStartFolderInsideDriveCIsThatFolderOfC) {
  std::filesystem::create_directories(prefix_ + "/drive_c/korvanta/sub");
  start_ = prefix_ + "/drive_c/korvanta/sub";
  setup();
  EXPECT_EQ(dos().current_drive, kDriveC);
  // The current folder is given in DOS form: upper case, backslashes, and neither drive letter nor
  // leading backslash.
  EXPECT_EQ(dos_current_folder(dos(), kDriveC), "KORVANTA\\SUB");
  EXPECT_EQ(kind_of(kDriveA), DriveKind::unmapped);

  // A folder DOS cannot name is not a place on C:; the program starts on A:.
  std::filesystem::create_directories(prefix_ + "/drive_c/Long Folder Name");
  // The name has blanks and is longer than the eight characters DOS allows before the dot.
  start_ = prefix_ + "/drive_c/Long Folder Name";
  setup();
  EXPECT_EQ(dos().current_drive, kDriveA);
  EXPECT_EQ(folder_of(kDriveA), start_);
}

TEST_F(DosDrives, TheEnvironmentWinsOverTheConfigurationFile) {
  std::filesystem::create_directories(base_ + "/env_e");
  config_["drive_d.folder"] = "disk_d";  // relative to the prefix
  config_["drive_e.folder"] = "/nowhere/file_e";
  environment_["KORVANTA_DRIVE_E"] = "../env_e";  // relative to the start folder
  config_["drive_c.fault"] = "not_ready:3-3";
  // Replaces the configured fault for C: as a whole, so the kind checked below is media_error and
  // not not_ready.
  environment_["KORVANTA_FAULT_C"] = "media_error";
  environment_["KORVANTA_DRIVE_C_FREE"] = "850000";
  config_["drive_b.folder"] = "disk_b";
  config_["drive_b.format"] = "1440k";
  setup();
  // The two relative paths start from different places: "disk_d" from the prefix, "../env_e" from
  // base_/elsewhere, which gives base_/env_e.
  EXPECT_EQ(folder_of(3), prefix_ + "/disk_d");
  EXPECT_EQ(folder_of(4), base_ + "/env_e");
  EXPECT_EQ(dos().drives[kDriveC].fault.kind, FaultKind::media_error);
  EXPECT_TRUE(dos().drives[kDriveC].free_bytes_set);
  EXPECT_EQ(dos().drives[kDriveC].free_bytes, 850000u);
  EXPECT_EQ(dos().drives[kDriveB].format, DiskFormat::diskette_1440k);

  // "none" takes away even drive C:, which is otherwise mapped by default.
  environment_["KORVANTA_DRIVE_C"] = "none";
  setup();
  EXPECT_EQ(kind_of(kDriveC), DriveKind::unmapped);
}

TEST_F(DosDrives, ASettingItCannotUseStopsTheSetupWithItsName) {
  struct Case {
    std::string variable, value;
  };
  const Case kCases[] = {
      {"KORVANTA_DRIVE_C_FREE", "abc"},    {"KORVANTA_DRIVE_C_FREE", "-5"},     {"KORVANTA_DRIVE_C_FREE", "12 kB"},
      {"KORVANTA_FAULT_A", "bogus"},       {"KORVANTA_FAULT_A", "not_ready:0"}, {"KORVANTA_FAULT_A", "not_ready:5-3"},
      {"KORVANTA_FAULT_A", "not_ready:x"}, {"KORVANTA_FAULT_A", "not_ready:"},  {"KORVANTA_DRIVE_B_FORMAT", "2880k"},
  };
  for (const auto& c : kCases) {
    // Assigning the whole map drops the previous case's variable, so the error can only come from
    // the setting under test.
    environment_ = {{"KORVANTA_PREFIX", prefix_}, {c.variable, c.value}};
    std::string error;
    EXPECT_FALSE(setup(error)) << c.variable << "=" << c.value;
    EXPECT_NE(error.find(c.variable), std::string::npos) << error;
  }
}

TEST(DosDriveSettings, FaultsReadWithTheirWindows) {
  constexpr uint32_t kOpenEnd = std::numeric_limits<uint32_t>::max();
  struct Case {
    std::string_view text;
    FaultKind kind;
    bool windowed;
    uint32_t first, last;
  };
  // A window has a first and a last open, both included. A single number stands for both ends, so
  // "media_error:2" reads as 2 to 2, while "5-" has no upper end and gets the largest uint32_t.
  // Without a colon there is no window and both numbers stay 0.
  constexpr Case kCases[] = {
      {"none", FaultKind::none, false, 0, 0},
      {"not_ready", FaultKind::not_ready, false, 0, 0},
      {"not_ready:3-3", FaultKind::not_ready, true, 3, 3},
      {"media_error:2", FaultKind::media_error, true, 2, 2},
      {"write_protected:1-4", FaultKind::write_protected, true, 1, 4},
      {"disk_full:5-", FaultKind::disk_full, true, 5, kOpenEnd},
  };
  for (const auto& c : kCases) {
    DriveFault fault;
    ASSERT_TRUE(parse_drive_fault(c.text, fault)) << c.text;
    EXPECT_EQ(fault.kind, c.kind) << c.text;
    EXPECT_EQ(fault.windowed, c.windowed) << c.text;
    EXPECT_EQ(fault.first_open, c.first) << c.text;
    EXPECT_EQ(fault.last_open, c.last) << c.text;
  }
}

TEST_F(DosDrives, TheKernelsFoldersAreRefusedWithOneLine) {
  struct Case {
    std::string variable, folder;
  };
  const Case kCases[] = {
      {"KORVANTA_DRIVE_C", "/proc"}, {"KORVANTA_DRIVE_D", "/proc/self"}, {"KORVANTA_DRIVE_C", "/sys/kernel"},
      {"KORVANTA_DRIVE_E", "/dev"},  {"KORVANTA_DRIVE_C", "/dev/shm"},   {"KORVANTA_DRIVE_A", "/proc/1/../self"},
  };
  for (const auto& c : kCases) {
    environment_ = {{"KORVANTA_PREFIX", prefix_}, {c.variable, c.folder}};
    std::string error;
    EXPECT_FALSE(setup(error)) << c.variable << "=" << c.folder;
    EXPECT_NE(error.find(c.variable), std::string::npos) << error;
    EXPECT_NE(error.find("/proc, /sys or /dev"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
  }
  // A link to one is refused as the folder it leads to; the start folder too.
  std::filesystem::create_directory_symlink("/proc", base_ + "/prozesse");
  environment_ = {{"KORVANTA_PREFIX", prefix_}, {"KORVANTA_DRIVE_D", base_ + "/prozesse"}};
  std::string error;
  EXPECT_FALSE(setup(error));
  // The blank after /proc matters: the fixed words "/proc, /sys or /dev" have a comma there, so
  // only a message that names the link's target can match.
  EXPECT_NE(error.find("/proc "), std::string::npos) << error;
  environment_ = {{"KORVANTA_PREFIX", prefix_}};
  // With no setting for A:, the start folder would become that drive, so it is held to the same
  // rule and the message names it instead of a variable.
  start_ = "/proc/self";
  EXPECT_FALSE(setup(error));
  EXPECT_NE(error.find("the start folder"), std::string::npos) << error;
  EXPECT_TRUE(is_system_folder("/dev")) << "the folder itself";
  EXPECT_FALSE(is_system_folder("/devices")) << "a name that only begins like one";
  EXPECT_FALSE(is_system_folder(base_));
}

TEST_F(DosDrives, AFileIsADiskImageByWhatItHoldsWhateverItsName) {
  // make_fat_image returns an error text, empty on success. The arguments give the FAT width in
  // bits, then the size and the label.
  ASSERT_EQ(make_fat_image(base_ + "/diskette.bin", 12, 1440, "KORVANTA"), "");
  ASSERT_EQ(make_fat_image(base_ + "/platte.txt", 16, 16384, "PLATTE"), "");
  // Has an image's name but only x bytes, so its boot sector lacks the signature and setup must
  // refuse it.
  write_host(base_ + "/notes.img", std::string(2048, 'x'));
  environment_["KORVANTA_DRIVE_A"] = base_ + "/diskette.bin";
  config_["drive_d.folder"] = base_ + "/platte.txt";
  setup();
  EXPECT_EQ(kind_of(kDriveA), DriveKind::image);
  EXPECT_EQ(kind_of(3), DriveKind::image);
  EXPECT_EQ(folder_of(3), base_ + "/platte.txt");
  // C: has no setting here and still gets its default folder beside the two images.
  EXPECT_EQ(kind_of(kDriveC), DriveKind::folder);
  EXPECT_EQ(dos().current_drive, kDriveA);

  environment_["KORVANTA_DRIVE_E"] = base_ + "/notes.img";
  std::string error;
  EXPECT_FALSE(setup(error));
  EXPECT_EQ(error, "KORVANTA_DRIVE_E: " + base_ +
                       "/notes.img is no FAT12 or FAT16 disk image: "
                       "its boot sector has no 55AAh signature");
}

TEST_F(DosDrives, TheInstallersSourceIsDriveAAtItsRootWhereverItStarts) {
  ASSERT_EQ(make_fat_image(base_ + "/KORVANTA.IMG", 12, 1440, "KORVANTA"), "");
  std::filesystem::create_directories(prefix_ + "/drive_c/korvanta");
  start_ = prefix_ + "/drive_c/korvanta";  // inside C:, which would be current
  // The installer's source has to win over this setting, which would otherwise leave A: unmapped.
  environment_["KORVANTA_DRIVE_A"] = "none";
  // Three levels up from prefix/drive_c/korvanta is base_, where the image lies.
  source_drive_a_ = "../../../KORVANTA.IMG";  // from the start folder
  setup();
  EXPECT_EQ(kind_of(kDriveA), DriveKind::image);
  EXPECT_EQ(folder_of(kDriveA), base_ + "/KORVANTA.IMG");
  EXPECT_EQ(dos().current_drive, kDriveA);
  EXPECT_EQ(dos_current_folder(dos(), kDriveA), "");

  // A folder serves as well; a path that is neither stops the set-up.
  source_drive_a_ = base_ + "/elsewhere";
  setup();
  EXPECT_EQ(kind_of(kDriveA), DriveKind::folder);
  EXPECT_EQ(dos().current_drive, kDriveA);
  source_drive_a_ = base_ + "/missing.img";
  std::string error;
  EXPECT_FALSE(setup(error));
  // The message names the option and the path, followed by the system's own error text.
  EXPECT_EQ(error, "--from " + base_ + "/missing.img: No such file or directory");
}

TEST_F(DosDrives, DriveZHoldsTheInterpreterAndRefusesWriting) {
  setup();
  std::string host;
  ASSERT_EQ(dos_host_path(dos(), "Z:\\COMMAND.COM", host), 0);
  EXPECT_EQ(host, tools_ + "/korvanta-command");
  uint16_t handle = 0;
  // The lower-case path still finds the file, so the refusal comes from the write access asked for
  // and not from a missing name.
  EXPECT_EQ(dos_open(dos(), "z:\\command.com", DosAccess::read_write, handle), dos_code::kAccessDenied);
  EXPECT_EQ(dos_create(dos(), "Z:\\NEW.TXT", false, handle), dos_code::kAccessDenied);
  EXPECT_EQ(dos_make_folder(dos(), "Z:\\NEW"), dos_code::kAccessDenied);
  EXPECT_EQ(dos_host_path(dos(), "Z:\\command", host), dos_code::kFileNotFound);  // no host names on Z:
  std::vector<DosDirEntry> entries;
  ASSERT_EQ(dos_list_folder(dos(), "Z:\\*.*", entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "COMMAND.COM");
  EXPECT_TRUE(entries[0].info.read_only);
  // The refused create must not have left a file in the host folder behind Z:.
  EXPECT_FALSE(std::filesystem::exists(tools_ + "/NEW.TXT"));
}

}  // namespace
}  // namespace korvanta
