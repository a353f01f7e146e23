// The diskette image mkdist writes, read back by Debian's own FAT tools
// (fsck.fat, minfo, mdir, mcopy), not by the kit's reader.
#include "tools/mkdist/diskette_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "console/manifest.h"
#include "tests/support/disk_images.h"
#include "tests/support/temp_folder.h"
#include "tools/mkdist/dist_set.h"

namespace korvanta {
namespace {

// 2024-05-17 13:45:30 UTC.
constexpr std::time_t kStamp = 1715953530;

std::string bytes_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The fixture holds one set in three forms: files_ as the source bytes, image_ for checks on the
// bytes themselves, and path_ for host tools that need a real file. Everything is rebuilt for each
// test, and the written image lies in folder_, next to the copies mcopy takes out of it.
class DisketteImage : public ::testing::Test {
 protected:
  void SetUp() override {
    DistInputs inputs;
    // The starter's length and the manifest's argument come from one constant. The listing test
    // builds its manifest from that constant too, so the sizes it expects agree with these files.
    inputs.starter = std::vector<uint8_t>(kDeliveredStarterBytes, 0x7F);
    inputs.module = std::vector<uint8_t>(117993, 0x4D);
    std::string error;
    std::optional<std::vector<DistFile>> files = make_dist_set(make_manifest(kDeliveredStarterBytes), inputs, error);
    // A fatal failure in SetUp makes gtest skip the test body, so the optional is not dereferenced
    // empty here and no test runs on a half-built fixture.
    ASSERT_TRUE(files) << error;
    files_ = std::move(*files);
    std::optional<std::vector<uint8_t>> image = make_diskette_image(files_, kStamp, error);
    ASSERT_TRUE(image) << error;
    image_ = std::move(*image);
    path_ = (folder_ / "KORVANTA.IMG").string();
    ASSERT_TRUE(write_diskette_image(path_, image_, error)) << error;
  }

  std::string tool(const std::vector<std::string>& argv) {
    std::string said;
    // An empty result counts as success. EXPECT rather than ASSERT is needed because the function
    // returns a value; after a failure the caller still gets whatever the tool printed.
    EXPECT_EQ(run_host_tool(argv, &said), "");
    return said;
  }

  TempFolder folder_;
  std::vector<DistFile> files_;
  std::vector<uint8_t> image_;
  std::string path_;
};

TEST_F(DisketteImage, IsAStandardDisketteThatFsckPasses) {
  // 2880 sectors of 512 bytes make 1474560. It must be an ASSERT, since the next lines index up to
  // byte 511.
  ASSERT_EQ(image_.size(), 1474560u);
  EXPECT_EQ(image_[0], 0xEB);
  // The boot sector ends in the signature 55h AAh, in the last two of its 512 bytes.
  EXPECT_EQ(image_[510], 0x55);
  EXPECT_EQ(image_[511], 0xAA);
  // With -n fsck.fat only checks and writes nothing, so minfo then reads the image just as mkdist
  // wrote it.
  tool({"fsck.fat", "-n", path_});
  const std::string info = tool({"minfo", "-i", path_});
  // The figures hang together: 18 sectors on 2 heads give 36 per cylinder, and 2880 sectors are 80
  // cylinders. The label is padded with spaces to 11 characters and the type to 8, as the boot
  // sector's fixed fields require.
  for (const char* line : {"sector size: 512 bytes", "cluster size: 1 sectors", "reserved (boot) sectors: 1", "fats: 2",
                           "max available root directory slots: 224", "small size: 2880 sectors",
                           "media descriptor byte: 0xf0", "sectors per fat: 9", "sectors per track: 18", "heads: 2",
                           "disk label=\"KORVANTA   \"", "disk type=\"FAT12   \""}) {
    EXPECT_NE(info.find(line), std::string::npos) << line << " in\n" << info;
  }
}

TEST_F(DisketteImage, ListsTheSeventeenFilesInTheManifestsOrderWithTheirSizesAndDate) {
  const std::string listing = tool({"mdir", "-i", path_, "::/"});
  EXPECT_NE(listing.find(" Volume in drive : is KORVANTA"), std::string::npos) << listing;
  // The second group may be empty, for a name without extension. A row such as "KORVANTA OVL
  // 117993 2024-05-17 13:45" becomes "KORVANTA.OVL 117993 2024-05-17 13:45"; heading and summary
  // lines do not match and are passed over.
  const std::regex row(R"(^(\S+) +(\S*) +(\d+) (\d{4}-\d\d-\d\d) +(\d\d:\d\d))");
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch match;
    const std::string line = listing.substr(start, end - start);
    if (!std::regex_search(line, match, row)) continue;
    const std::string name = match[2].length() > 0 ? match[1].str() + "." + match[2].str() : match[1].str();
    rows.push_back(name + " " + match[3].str() + " " + match[4].str() + " " + match[5].str());
  }
  const Manifest manifest = make_manifest(kDeliveredStarterBytes);
  std::vector<std::string> expected;
  for (const auto& entry : manifest) {
    // kStamp's 30 seconds do not show in the listing. The expected time is the UTC one, so an
    // image stamped in the host's local time would fail wherever the two differ.
    expected.push_back(std::string(entry.name) + " " + std::to_string(entry.size_bytes) + " 2024-05-17 13:45");
  }
  EXPECT_EQ(rows, expected) << listing;

  // Each file holds the bytes mkdist made.
  for (const DistFile& file : files_) {
    const std::string out = (folder_ / file.name).string();
    // With -n mcopy does not ask before overwriting, so it cannot stop and wait for an answer.
    tool({"mcopy", "-n", "-i", path_, "::/" + file.name, out});
    EXPECT_TRUE(read_host_file(out) == bytes_text(file.bytes)) << file.name;
  }
}

TEST_F(DisketteImage, TheSameFilesAndTimeGiveTheSameBytes) {
  std::string error;
  EXPECT_EQ(make_diskette_image(files_, kStamp, error), image_);
  // A whole day later changes the stored date, not just the seconds, which FAT keeps only in steps
  // of two. The bytes must differ while the size stays.
  const std::optional<std::vector<uint8_t>> later = make_diskette_image(files_, kStamp + 86400, error);
  ASSERT_TRUE(later);
  EXPECT_NE(*later, image_);
  EXPECT_EQ(later->size(), image_.size());
}

TEST_F(DisketteImage, NamesAndSizesTheDisketteCannotHoldAreRefused) {
  std::string error;
  std::vector<DistFile> bad_name = {{"korvanta.exe", {1, 2, 3}}};
  EXPECT_FALSE(make_diskette_image(bad_name, kStamp, error));
  EXPECT_EQ(error, "korvanta.exe is no 8.3 name in upper case");
  // KORVANTAX has nine characters, one more than the name part of 8.3 allows.
  std::vector<DistFile> too_long = {{"KORVANTAX.EXE", {1}}};
  EXPECT_FALSE(make_diskette_image(too_long, kStamp, error));
  // Either file would fit alone: 800000 bytes take 1563 clusters. Together they need 3126, so the
  // limit has to be applied to the sum.
  std::vector<DistFile> too_big = {{"A.DAT", std::vector<uint8_t>(800000)}, {"B.DAT", std::vector<uint8_t>(800000)}};
  EXPECT_FALSE(make_diskette_image(too_big, kStamp, error));
  EXPECT_EQ(error, "the files do not fit the diskette's 2847 clusters of 512 bytes");
  // Exactly full is still accepted. Of the 2880 sectors, 1 is the boot sector, 18 are the two FATs
  // and 14 the root directory (224 entries of 32 bytes), which leaves 2847.
  std::vector<DistFile> fits = {{"A.DAT", std::vector<uint8_t>(2847 * 512)}};
  EXPECT_TRUE(make_diskette_image(fits, kStamp, error)) << error;
}

TEST(DisketteTime, TheBuildsEpochElseTheStartersTime) {
  TempFolder folder;
  folder.write("KORVANTA.EXE", "starter");
  const std::string starter = (folder / "KORVANTA.EXE").string();
  struct stat info {};
  ASSERT_EQ(stat(starter.c_str(), &info), 0);
  std::string error;
  // Whoever runs the tests may have the variable set, and it would hide the fallback to the file's
  // time.
  unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(diskette_time(starter, error), info.st_mtime);
  setenv("SOURCE_DATE_EPOCH", "1715953530", 1);
  EXPECT_EQ(diskette_time(starter, error), kStamp);
  setenv("SOURCE_DATE_EPOCH", "gestern", 1);
  EXPECT_FALSE(diskette_time(starter, error));
  EXPECT_EQ(error, "SOURCE_DATE_EPOCH: not a count of seconds: 'gestern'");
  // The environment belongs to the whole process, so the variable must not stay behind for later
  // tests. The checks after setenv are EXPECTs, so a failed one still reaches this line.
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
}  // namespace korvanta
