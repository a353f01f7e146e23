#include "frontends/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/dos_drives.h"
#include "platform/dos_state.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

constexpr std::string_view kSample =
    "; the machine\n"
    "[Drive_C]\n"
    "Folder = /srv/dos c\n"
    "free=850000\n"
    "# faults for the tests\n"
    "[drive_a]\n"
    "fault = not_ready:3-3\n"
    "fault = media_error\n";

TEST(ConfigFile, ReadsSectionsAndKeysWithoutRegardToCase) {
  ConfigFile file;
  std::string error;
  ASSERT_TRUE(file.parse(kSample, "korvanta.conf", error)) << error;
  struct Case { std::string_view section, key; std::optional<std::string> value; };
  const Case kCases[] = {
      {"drive_c", "folder", "/srv/dos c"},
      {"DRIVE_C", "FREE", "850000"},
      {"drive_a", "fault", "media_error"},   // the last of two wins
      {"drive_a", "folder", std::nullopt},
      {"drive_d", "folder", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(file.value(c.section, c.key), c.value) << c.section << " " << c.key;
  }
  EXPECT_EQ(file.lookup()("drive_c", "free"), "850000");
}

TEST(ConfigFile, NamesTheLineThatIsNoSetting) {
  ConfigFile file;
  std::string error;
  EXPECT_FALSE(file.parse("[drive_c]\nfolder = /x\nthis is not a setting\n", "korvanta.conf", error));
  EXPECT_EQ(error, "korvanta.conf line 3: neither a [section] nor a key = value setting");
}

class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = temp_.string();
  }
  TempFolder temp_{"korvanta-conf"};
  std::string folder_;
};

TEST_F(ConfigFileOnDisk, AMissingFileIsAnEmptyConfiguration) {
  ConfigFile file;
  std::string error;
  EXPECT_TRUE(file.load(folder_ + "/korvanta.conf", error)) << error;
  EXPECT_FALSE(file.value("drive_c", "folder").has_value());
}

TEST_F(ConfigFileOnDisk, TheFileSetsTheDriveMap) {
  std::filesystem::create_directories(folder_ + "/floppy");
  std::filesystem::create_directories(folder_ + "/start");
  std::ofstream(folder_ + "/korvanta.conf") << "[drive_a]\nfolder = floppy\nformat = 1440k\n"
                                               "[drive_c]\nfree = 850000\nfault = disk_full:2-\n";
  ConfigFile file;
  std::string error;
  ASSERT_TRUE(file.load(folder_ + "/korvanta.conf", error)) << error;
  auto dos = std::make_unique<DosState>();
  DriveSources sources;
  sources.config = file.lookup();
  sources.environment = [this](std::string_view name) -> std::optional<std::string> {
    if (name == "KORVANTA_PREFIX") return folder_;
    return std::nullopt;
  };
  sources.start_folder = folder_ + "/start";
  ASSERT_TRUE(setup_drives(*dos, sources, error)) << error;
  EXPECT_EQ(std::string(dos->drives[kDriveA].host_folder), folder_ + "/floppy");
  EXPECT_EQ(dos->drives[kDriveA].format, DiskFormat::diskette_1440k);
  EXPECT_EQ(dos->drives[kDriveC].free_bytes, 850000u);
  EXPECT_EQ(dos->drives[kDriveC].fault.kind, FaultKind::disk_full);
  EXPECT_EQ(dos->drives[kDriveC].fault.first_open, 2u);
  EXPECT_EQ(dos->current_drive, kDriveA);   // the start folder lies in no drive; A: is set
}

}  // namespace
}  // namespace korvanta
