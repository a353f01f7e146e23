// The kit as a diskette image: the one the build writes, read by Debian's
// FAT tools; the installer installing from it, and from an image mkfs.fat
// and mcopy made, exactly as from the folder; images the kit did not write
// as drives of the command interpreter; a damaged image.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "console/manifest.h"
#include "tests/e2e/installer_run.h"
#include "tests/support/disk_images.h"

namespace korvanta::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kDistImage = std::string(KORVANTA_DIST_FOLDER) + "/KORVANTA.IMG";

// The order counts: the FAT16 test copies these paths in turn and expects DIR to list them in the
// order of make_manifest.
std::vector<std::string> dist_files() {
  std::vector<std::string> paths;
  for (const SourceFile& file : source_files()) paths.push_back(std::string(KORVANTA_DIST_FOLDER) + "/" + file.name);
  return paths;
}

// fsck.fat's used and total clusters (it also counts an image whose two
// FATs differ, which it reports as a fault).
std::pair<uint32_t, uint32_t> fsck_clusters(const std::string& image) {
  // What run_host_tool returns is dropped here, because one caller passes an image whose FATs
  // differ. Without a cluster count in the output the result is {0, 0}; "20/2847 clusters" gives
  // {20, 2847}.
  std::string said;
  run_host_tool({"fsck.fat", "-n", image}, &said);
  std::smatch match;
  if (!std::regex_search(said, match, std::regex(R"((\d+)/(\d+) clusters)"))) return {0, 0};
  return {static_cast<uint32_t>(std::stoul(match[1])), static_cast<uint32_t>(std::stoul(match[2]))};
}

// An installation as a person runs it, onto a drive C: of its own whose
// free space is fixed (the status row shows it).
struct Installation {
  TempFolder folder;
  ProgramRun run;
  std::string drive_c() const { return folder.path() + "/prefix/drive_c"; }
};

// `start` is the folder the installer runs in, which serves as drive A: unless an argument or a
// setting names an image. The environment is taken by value, so the additions stay out of the
// caller's list.
void install(Installation& into, const std::vector<std::string>& arguments, const std::string& start,
             std::vector<std::pair<std::string, std::string>> environment = {}) {
  environment.emplace_back("KORVANTA_PREFIX", into.folder.path() + "/prefix");
  environment.emplace_back("KORVANTA_DRIVE_C_FREE", "2000000");
  into.run = run_program({KORVANTA_INSTALLER_PROGRAM, arguments, "c Enter x", environment}, start);
}

TEST(DiskImage, TheBuildsDisketteImagePassesFsckAndListsTheManifest) {
  ASSERT_TRUE(fs::exists(kDistImage));
  EXPECT_EQ(fs::file_size(kDistImage), 1474560u);
  EXPECT_EQ(run_host_tool({"fsck.fat", "-n", kDistImage}), "");
  const uint32_t total = fsck_clusters(kDistImage).second;
  // A 1440 KiB diskette has 2880 sectors. One boot sector, two FATs of 9 and a root directory of
  // 14 leave 2847, at one sector a cluster.
  EXPECT_EQ(total, 2847u);
  std::string listing;
  ASSERT_EQ(run_host_tool({"mdir", "-i", kDistImage, "::/"}, &listing), "");
  EXPECT_NE(listing.find(" Volume in drive : is KORVANTA"), std::string::npos) << listing;
  std::vector<std::string> rows;
  // Takes only the file rows of mdir: name, extension, size and then a year with its hyphen. The
  // heading and the totals do not match. mdir parts name and extension by blanks, so the dot is
  // put back below.
  const std::regex row(R"(^(\S+) +(\S+) +(\d+) \d{4}-)");
  size_t start = 0;
  for (size_t end; (end = listing.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch match;
    const std::string line = listing.substr(start, end - start);
    if (std::regex_search(line, match, row))
      rows.push_back(match[1].str() + "." + match[2].str() + " " + match[3].str());
  }
  std::vector<std::string> expected;
  for (const auto& entry : make_manifest(kDeliveredStarterBytes)) {
    expected.push_back(std::string(entry.name) + " " + std::to_string(entry.size_bytes));
  }
  // Comparing the whole lists checks names, sizes and order at once, and an extra file fails it
  // too.
  EXPECT_EQ(rows, expected) << listing;
}

TEST(DiskImage, InstallsFromAnImageExactlyAsFromTheFolder) {
  // The folder: the seventeen files of build/dist, A: as the installer's start folder.
  Installation from_folder;
  const std::string source = from_folder.folder.path() + "/diskette";
  fs::create_directories(source);
  for (const std::string& path : dist_files()) fs::copy_file(path, source + "/" + fs::path(path).filename().string());
  install(from_folder, {}, source);
  ASSERT_EQ(from_folder.run.exit_status, 0) << from_folder.run.err;
  const std::vector<std::string> rows = last_rows(from_folder.run);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[9], framed(kSuccessBand, 2));

  // The build's image, by --from; one mkfs.fat and mcopy made, as the
  // setting of drive A:.
  TempFolder made;
  const std::string made_image = made.path() + "/kit.img";
  ASSERT_EQ(make_fat_image(made_image, 12, 1440, "KIT"), "");
  ASSERT_EQ(copy_into_image(made_image, dist_files(), "::/"), "");
  struct Source {
    const char* what;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
  };
  const Source kSources[] = {
      {"--from build/dist/KORVANTA.IMG", {"--from", kDistImage}, {}},
      {"an image of mkfs.fat and mcopy as A:", {}, {{"KORVANTA_DRIVE_A", made_image}}},
  };
  for (const Source& from : kSources) {
    SCOPED_TRACE(from.what);
    // A new installation for each source, so that no file of an earlier run can pass for one this
    // run copied.
    Installation from_image;
    // The start folder is empty: the files can come only from the image, not from a folder taken
    // as A:.
    const std::string elsewhere = from_image.folder.path() + "/elsewhere";
    fs::create_directories(elsewhere);
    install(from_image, from.arguments, elsewhere, from.environment);
    EXPECT_EQ(from_image.run.exit_status, 0);
    EXPECT_EQ(from_image.run.err, "");
    // The whole transcript must match, so no screen may differ by where the files came from. This
    // holds only because install() gives both runs the same free space.
    EXPECT_EQ(from_image.run.out, from_folder.run.out);
    for (const SourceFile& file : source_files()) {
      const std::string copy = (file.into_root ? "/" : "/KORVANTA/") + file.name;
      // Compared inside EXPECT_TRUE, so a failure prints the file's name and not its binary
      // contents.
      EXPECT_TRUE(read_host_file(from_image.drive_c() + copy) == read_host_file(from_folder.drive_c() + copy)) << copy;
      EXPECT_TRUE(read_host_file(from_image.drive_c() + copy) ==
                  read_host_file(std::string(KORVANTA_DIST_FOLDER) + "/" + file.name))
          << copy;
    }
    // Seventeen files less the one that goes to the root of C:. The count finds surplus files,
    // which the loop over source_files() cannot see.
    EXPECT_EQ(std::distance(fs::directory_iterator(from_image.drive_c() + "/KORVANTA"), fs::directory_iterator()), 16);
  }
}

TEST(DiskImage, ADamagedImageEndsWithTheDisketteMessageAndOneLine) {
  TempFolder folder;
  std::string bytes = read_host_file(kDistImage);
  const ImageOffsets at = image_offsets(bytes);
  // A directory entry holds the name as 8 + 3 characters without a dot. The result 0 means that
  // the name was not found.
  const uint64_t entry = root_entry(bytes, at, "KORVANTAOVL");
  ASSERT_NE(entry, 0u);
  // Bytes 26 and 27 of an entry are the first cluster, low byte first: 34h 12h is 1234h. The casts
  // keep a byte of 80h or more from being extended with its sign where char is signed.
  const uint32_t first = static_cast<uint8_t>(bytes[entry + 26]) | static_cast<uint8_t>(bytes[entry + 27]) << 8;
  // With first = 10 the chain runs 10, 11, 12, 13 and back to 11, the cluster the message must
  // name. This needs the file's first four clusters to lie in sequence.
  set_fat_entry(bytes, at, at.first_fat, first + 3, first + 1);  // a loop
  const std::string image = folder.path() + "/damaged.img";
  write_host_file(image, bytes);

  Installation run;
  install(run, {"--from", image}, folder.path());
  // Damage met during the installation is told on the screen and on stderr, and the program still
  // ends with 0. An image refused at the start, further down, gives 2.
  EXPECT_EQ(run.run.exit_status, 0);
  EXPECT_EQ(run.run.err, image + ": disk image damaged: the file KORVANTA.OVL loops back to cluster " +
                             std::to_string(first + 1) + "\n");
  const std::vector<std::string> rows = last_rows(run.run);
  ASSERT_EQ(rows.size(), 25u) << run.run.out;
  // "Diskette ist beschädigt !"
  EXPECT_EQ(rows[21], framed("Diskette ist besch\xC3\xA4"
                             "digt !",
                             3));
  EXPECT_EQ(rows[23], kPressAnyKeyRow);
  EXPECT_FALSE(fs::exists(run.drive_c() + "/KORVANTA"));

  // Cut short, it is refused before anything is shown.
  bytes.resize(1024 * 1024);
  // The loop is still in these bytes, yet the message expected is about the length: 1048576
  // against 1474560. The length is therefore checked before any file's chain is followed.
  write_host_file(image, bytes);
  Installation refused;
  install(refused, {"--from", image}, folder.path());
  EXPECT_EQ(refused.run.exit_status, 2);
  EXPECT_EQ(refused.run.err, "korvanta-installer: --from: " + image +
                                 " is no FAT12 or FAT16 disk image: it is 1048576 bytes long, cut short of the "
                                 "1474560 its boot sector gives\n");
  EXPECT_EQ(refused.run.out, "");
}

// The interpreter's DIR and COPY on images of mkfs.fat and mtools.
class ForeignImages : public ::testing::Test {
 protected:
  // Each call is a new run of the interpreter with environment_ as it stands, so a test must add
  // its drive before the first command.
  ProgramRun command(const std::string& line) {
    return run_program({KORVANTA_COMMAND_PROGRAM, {"/C", line}, "", environment_}, folder_.path());
  }
  std::vector<std::string> screen(const ProgramRun& run) {
    std::vector<std::string> rows = last_rows(run);
    // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
    for (auto& row : rows) row.erase(row.find_last_not_of(' ') + 1);
    return rows;
  }

  // Must stay declared before environment_, whose initializer uses its path.
  TempFolder folder_;
  std::vector<std::pair<std::string, std::string>> environment_ = {{"KORVANTA_PREFIX", folder_.path() + "/prefix"}};
};

TEST_F(ForeignImages, LongNamesFoldersAndDeletedEntriesListAsDosListsThem) {
  const std::string image = folder_.path() + "/disk.img";
  ASSERT_EQ(make_fat_image(image, 12, 1440, "ARCHIV"), "");
  std::string big;
  // 251 does not divide the cluster size of 512, so neighbouring clusters differ: the second
  // begins with 512 % 251 = 10. A copy with clusters swapped or repeated would not compare equal.
  for (int i = 0; i < 5000; ++i) big += static_cast<char>(i % 251);
  write_host_file(folder_.path() + "/BIG.DAT", big);
  write_host_file(folder_.path() + "/Brief an Anna.txt", "Hallo");
  write_host_file(folder_.path() + "/ALT.TXT", "alt");
  const std::string f = folder_.path() + "/";
  ASSERT_EQ(copy_into_image(image, {f + "BIG.DAT", f + "Brief an Anna.txt", f + "ALT.TXT"}, "::/"), "");
  ASSERT_EQ(run_host_tool({"mmd", "-i", image, "::/BRIEFE"}), "");
  ASSERT_EQ(copy_into_image(image, {f + "ALT.TXT"}, "::/BRIEFE/KOPIE.TXT"), "");
  // Deleted last, after BRIEFE has its own entry; otherwise the new folder could take over the
  // freed entry and the listing would have no deleted one to pass over.
  ASSERT_EQ(run_host_tool({"mdel", "-i", image, "::/ALT.TXT"}), "");
  // The second FAT cuts BIG.DAT after its first cluster; DOS reads the first.
  std::string bytes = read_host_file(image);
  const ImageOffsets at = image_offsets(bytes);
  const uint64_t entry = root_entry(bytes, at, "BIG     DAT");
  ASSERT_NE(entry, 0u);
  const uint32_t first = static_cast<uint8_t>(bytes[entry + 26]) | static_cast<uint8_t>(bytes[entry + 27]) << 8;
  // FFFh ends a chain in FAT12. A reader that followed this FAT would get only the first 512 of
  // the 5000 bytes, which the COPY at the end would show.
  set_fat_entry(bytes, at, at.second_fat, first, 0xFFF);
  write_host_file(image, bytes);
  environment_.emplace_back("KORVANTA_DRIVE_A", image);

  const std::vector<std::string> rows = screen(command("DIR A:"));
  ASSERT_GE(rows.size(), 9u);
  // " Datenträger in Laufwerk A ist ARCHIV"
  EXPECT_EQ(rows[1], " Datentr\xC3\xA4ger in Laufwerk A ist ARCHIV");
  EXPECT_EQ(rows[2], " Verzeichnis von A:\\");
  // The extension may be empty, as for the folder, which therefore becomes "BRIEFE." with the dot
  // added below. The long name is expected under its short alias, BRIEFA~1.TXT.
  const std::regex file_row(R"(^(\S+) +(\S*) +(\d+|<DIR>) +\d\d\.\d\d\.\d\d  \d\d:\d\d$)");
  std::vector<std::string> listed;
  for (size_t row = 4; row < 7; ++row) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(rows[row], match, file_row)) << rows[row];
    listed.push_back(match[1].str() + "." + match[2].str() + " " + match[3].str());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"BIG.DAT 5000", "BRIEFA~1.TXT 5", "BRIEFE. <DIR>"}));
  // The folder does not count as a file: 5000 + 5 = 5005 bytes in two files.
  EXPECT_EQ(rows[7], "        2 Datei(en)        5005 Bytes");
  const auto [used, total] = fsck_clusters(image);
  // The number ends in column 31, whatever its length, and must agree with the clusters fsck.fat
  // counts as free.
  EXPECT_EQ(rows[8], std::string(31 - std::to_string((total - used) * 512).size(), ' ') +
                         std::to_string((total - used) * 512) + " Bytes frei");

  const std::vector<std::string> inner = screen(command("DIR A:\\BRIEFE"));
  ASSERT_GE(inner.size(), 7u);
  EXPECT_EQ(inner[2], " Verzeichnis von A:\\BRIEFE");
  // The file stands in the first row below the heading and the totals follow it, so the folder's
  // own entries "." and ".." are not expected in the list.
  EXPECT_TRUE(inner[4].starts_with("KOPIE    TXT         3 ")) << inner[4];
  EXPECT_EQ(inner[5], "        1 Datei(en)           3 Bytes");

  fs::create_directories(folder_.path() + "/prefix/drive_c");
  const ProgramRun copied = command("COPY A:\\BIG.DAT C:\\ > NUL");
  EXPECT_EQ(copied.exit_status, 0) << copied.err;
  EXPECT_TRUE(read_host_file(folder_.path() + "/prefix/drive_c/BIG.DAT") == big);
}

TEST_F(ForeignImages, AFat16DiskOfAFewMegabytesIsDriveD) {
  const std::string image = folder_.path() + "/platte.img";
  // Four sectors a cluster make 2048 bytes, the factor of the free bytes below. 16384 KiB then
  // hold nearly 8192 clusters, well above the 4085 from which a disk counts as FAT16.
  ASSERT_EQ(make_fat_image(image, 16, 16384, "PLATTE", {"-s", "4"}), "");
  ASSERT_EQ(copy_into_image(image, dist_files(), "::/"), "");
  environment_.emplace_back("KORVANTA_DRIVE_D", image);
  const std::vector<std::string> rows = screen(command("DIR D:"));
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(rows[1], " Datentr\xC3\xA4ger in Laufwerk D ist PLATTE");
  EXPECT_EQ(rows[2], " Verzeichnis von D:\\");
  size_t row = 4;
  for (const auto& entry : make_manifest(kDeliveredStarterBytes)) {
    const std::string name(entry.name);
    const size_t dot = name.find('.');
    // Builds the fixed columns of a DIR row: name to 9, extension to 13, size right-aligned in 9
    // more, then a blank. A size of 66009 gets four blanks before it. Each manifest name needs a
    // dot, since the split rests on it.
    std::string start = name.substr(0, dot);
    start.resize(9, ' ');
    start += name.substr(dot + 1);
    start.resize(13, ' ');
    const std::string size = std::to_string(entry.size_bytes);
    start += std::string(9 - size.size(), ' ') + size + " ";
    EXPECT_TRUE(rows[row].starts_with(start)) << rows[row] << " for " << start;
    // Moves on after a mismatch too, so one wrong row does not shift the comparison of those after
    // it.
    ++row;
  }
  // Seventeen files from row 4 on leave `row` at 21 here, with the free bytes in row 22, inside
  // the 24 rows asserted above.
  EXPECT_EQ(rows[row], "       17 Datei(en)      770654 Bytes");
  const auto [used, total] = fsck_clusters(image);
  EXPECT_EQ(rows[row + 1], std::string(31 - std::to_string(uint64_t{total - used} * 2048).size(), ' ') +
                               std::to_string(uint64_t{total - used} * 2048) + " Bytes frei");

  fs::create_directories(folder_.path() + "/prefix/drive_c");
  const ProgramRun copied = command("COPY D:\\KORVANTA.TXT C:\\ > NUL");
  EXPECT_EQ(copied.exit_status, 0) << copied.err;
  EXPECT_TRUE(read_host_file(folder_.path() + "/prefix/drive_c/KORVANTA.TXT") ==
              read_host_file(std::string(KORVANTA_DIST_FOLDER) + "/KORVANTA.TXT"));
}

}  // namespace
}  // namespace korvanta::e2e
