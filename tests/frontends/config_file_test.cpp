#include "frontends/config_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_state.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// Mixes what the reader must accept: both comment signs, capitals in names, '=' with and without
// blanks, a blank inside a value and a key set twice.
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
  struct Case {
    std::string_view section, key;
    std::optional<std::string> value;
  };
  const Case kCases[] = {
      {"drive_c", "folder", "/srv/dos c"}, {"DRIVE_C", "FREE", "850000"},
      {"drive_a", "fault", "media_error"},  // the last of two wins
      {"drive_a", "folder", std::nullopt}, {"drive_d", "folder", std::nullopt},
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

// The documented limit is 200 characters without the line end: a line of
// exactly that is read whole, a longer one is refused by its own number and
// never becomes a second setting.
TEST(ConfigFile, LinesUpToTheLimitAreReadWholeAndLongerOnesNamedByTheirLine) {
  const std::string folder_at_limit =
      "/" + std::string(ConfigFile::kMaxLineChars - std::string("folder = /").size(), 'f');
  const std::string at_limit = "folder = " + folder_at_limit;
  ASSERT_EQ(at_limit.size(), ConfigFile::kMaxLineChars);
  struct Case {
    std::string ends;
  };
  for (const Case& c : {Case{"\n"}, Case{"\r\n"}, Case{""}}) {
    ConfigFile file;
    std::string error;
    ASSERT_TRUE(file.parse("[drive_d]\n" + at_limit + c.ends, "korvanta.conf", error)) << error;
    EXPECT_EQ(file.value("drive_d", "folder"), folder_at_limit);
    EXPECT_EQ(file.entries().size(), 1u);
  }
  const std::string too_long = at_limit + "X";
  const std::string text = "; comment\n[drive_d]\nfree = 5\n" + too_long + "\nformat = 1440k\n";
  ConfigFile file;
  std::string error;
  EXPECT_FALSE(file.parse(text, "korvanta.conf", error));
  EXPECT_EQ(error, "korvanta.conf line 4: longer than 200 characters (201)");
  // Far longer, at the end of a file without a last line end.
  EXPECT_FALSE(file.parse("[drive_d]\r\nfolder = " + std::string(5000, 'x'), "k.conf", error));
  EXPECT_EQ(error, "k.conf line 2: longer than 200 characters (5009)");
}

TEST(ConfigFile, EachSettingKeepsItsLineAndInlineCommentsAreCut) {
  ConfigFile file;
  std::string error;
  ASSERT_TRUE(file.parse("\xEF\xBB\xBF[drive_c]\n\n  free = 850000 ; the test's size\nfolder=/a;b\n", "k", error))
      << error;
  ASSERT_EQ(file.entries().size(), 2u);
  EXPECT_EQ(file.entries()[0].line, 3);
  EXPECT_EQ(file.entries()[0].value, "850000");
  EXPECT_EQ(file.entries()[1].line, 4);
  EXPECT_EQ(file.entries()[1].value, "/a;b");
  ASSERT_EQ(file.sections().size(), 1u);
  EXPECT_EQ(file.sections()[0].line, 1);
  EXPECT_FALSE(file.parse("[drive_c\n", "k", error));
  EXPECT_EQ(error, "k line 1: a [section] without its ]");
}

class ConfigFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = temp_.string(); }
  TempFolder temp_{"korvanta-conf"};
  std::string folder_;
};

TEST_F(ConfigFileOnDisk, AMissingFileIsAnEmptyConfiguration) {
  ConfigFile file;
  std::string error;
  // A missing file is no error: load() succeeds and every setting keeps its default elsewhere.
  EXPECT_TRUE(file.load(folder_ + "/korvanta.conf", error)) << error;
  EXPECT_FALSE(file.value("drive_c", "folder").has_value());
}

// What cannot be a configuration ends the start at once with one line that
// names the file: a link to /dev/zero or a fifo is not read at all.
TEST_F(ConfigFileOnDisk, AFileThatIsNoRegularFileIsRefusedUnread) {
  const std::string path = folder_ + "/korvanta.conf";
  const std::function<void()> kPlanted[] = {
      [&] { std::filesystem::create_symlink("/dev/zero", path); },
      [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
      [&] { std::filesystem::create_directory(path); },
  };
  for (const auto& plant : kPlanted) {
    std::filesystem::remove_all(path);
    plant();
    ConfigFile file;
    std::string error;
    EXPECT_FALSE(file.load(path, error));
    EXPECT_EQ(error, "cannot read " + path + ": not a regular file");
  }
}

// Reading stops at the first line that refuses the file, so what follows it
// is never read: a file of gigabytes of zeros or one endless line ends at
// once. A line before it that is no setting is named first.
TEST_F(ConfigFileOnDisk, ReadingStopsAtTheFirstRefusedLine) {
  const std::string path = folder_ + "/korvanta.conf";
  struct Case {
    std::string start;
    uint64_t zeros;
    std::string error;
  };
  const std::string endless(3 * 1024 * 1024, 'x');
  std::string comments;
  while (comments.size() <= ConfigFile::kMostFileBytes) comments += "; comment\n";
  const Case kCases[] = {
      {"", uint64_t{8} << 30, "line 1: holds a NUL byte"},
      {"[drive_c]\nfree = 5\n", uint64_t{8} << 30, "line 3: holds a NUL byte"},
      {"[drive_c]\nfolder = " + endless, 0, "line 2: longer than 200 characters"},
      {"[drive_c]\nfolder = " + endless + "\n", 0, "line 2: longer than 200 characters"},
      {"[drive_c]\nno setting\n", uint64_t{8} << 30, "line 2: neither a [section] nor a key = value setting"},
      // Short lines, but more than any configuration: 10 bytes a line, the
      // 104858th holds the first byte past 1 MiB.
      {comments, 0, "line 104858: the file goes on past 1048576 bytes"},
  };
  for (const Case& c : kCases) {
    write_host_file(path, c.start);
    if (c.zeros != 0) std::filesystem::resize_file(path, c.start.size() + c.zeros);  // sparse: no disk taken
    ConfigFile file;
    std::string error;
    EXPECT_FALSE(file.load(path, error));
    EXPECT_EQ(error, path + " " + c.error);
    EXPECT_TRUE(file.entries().empty());
  }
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
  EXPECT_EQ(dos->current_drive, kDriveA);  // the start folder lies in no drive; A: is set
}

}  // namespace
}  // namespace korvanta
