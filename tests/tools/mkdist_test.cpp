/*
 * Builds the distribution set from a dummy starter and module and checks it on two paths. One
 * writes the set to a temporary folder and reads the files back from the host: sizes, marker
 * texts, modes, pictures, batch file and text encoding. The other stays in memory and hands good,
 * damaged, oversized or incomplete sets to check_dist_set, whose list of problems must be empty
 * for a good set. The manifest links both, since it gives each file's name and size and, for some,
 * a text at a fixed offset. The last tests cover space in clusters and the text conversion on
 * their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "console/manifest.h"
#include "tests/support/temp_folder.h"
#include "tools/mkdist/dist_set.h"
#include "tools/mkdist/text_files.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kStarterBytes = 4321;
// make_manifest takes the starter's size as an argument but not the module's. This value must
// therefore equal the size the manifest holds for KORVANTA.OVL; a module one byte shorter is
// reported as a problem.
constexpr uint32_t kModuleBytes = 117993;

Bytes read_host(const std::filesystem::path& path) {
  // Binary mode keeps CR LF and every other byte as stored. A file that cannot be opened gives an
  // empty result, not an error, so callers notice it by size or content.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The name must be in the set, as the result of the search is dereferenced unchecked. The
// reference points into the vector and is void once files are added or erased.
DistFile& find_file(std::vector<DistFile>& files, std::string_view name) {
  return *std::find_if(files.begin(), files.end(), [&](const DistFile& f) { return f.name == name; });
}

// Tests change inputs_ first and then call made_set() or written_set(), since the set is built
// only at that call.
class MkdistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inputs_.starter = Bytes(kStarterBytes, 0x7F);
    inputs_.module = Bytes(kModuleBytes, 0x4D);
  }
  std::vector<DistFile> made_set() {
    std::string error;
    std::optional<std::vector<DistFile>> files = make_dist_set(manifest_, inputs_, error);
    EXPECT_TRUE(files) << error;
    // After a failed build the test goes on with an empty set, because an ASSERT cannot be used in
    // a function that returns a value.
    return files.value_or(std::vector<DistFile>{});
  }
  std::string written_set() {
    folder_ = temp_.string();
    std::string error;
    // The set gets a subfolder of its own, so counting the entries in it counts the set and
    // nothing else.
    EXPECT_TRUE(write_dist_set(folder_ + "/dist", made_set(), {}, error)) << error;
    return folder_ + "/dist";
  }

  Manifest manifest_ = make_manifest(kStarterBytes);
  DistInputs inputs_;
  TempFolder temp_{"korvanta-dist"};
  std::string folder_;
};

TEST_F(MkdistTest, WrittenSetPassesEverySizeAndContentCheck) {
  const std::string dist = written_set();
  for (const ManifestEntry& entry : manifest_) {
    SCOPED_TRACE(std::string(entry.name));
    const Bytes bytes = read_host(std::filesystem::path(dist) / std::string(entry.name));
    // The size has to be right before the text is looked at: substr throws if the offset lies past
    // the end.
    ASSERT_EQ(bytes.size(), entry.size_bytes);
    if (!entry.check) continue;
    const std::string text = text_of(bytes);
    EXPECT_EQ(text.substr(entry.check->offset_bytes, entry.check->text.size()), entry.check->text);
  }
  // The loop finds missing files but not surplus ones; the count of entries rules those out.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dist), std::filesystem::directory_iterator()), 17);
}

// Both are program modules, which the interpreter knows by their header:
// no file of the set needs the host's execute bit.
TEST_F(MkdistTest, StarterAndModuleAreCopiedAsGivenAndNothingIsAHostProgram) {
  const std::string dist = written_set();
  EXPECT_EQ(read_host(dist + "/KORVANTA.EXE"), inputs_.starter);
  EXPECT_EQ(read_host(dist + "/KORVANTA.OVL"), *inputs_.module);
  for (const char* name : {"KORVANTA.EXE", "KORVANTA.OVL", "DEMO.EXE"}) {
    struct stat info {};
    ASSERT_EQ(stat((dist + "/" + name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & S_IXUSR, 0u) << name;
  }
}

TEST_F(MkdistTest, TitlePicturesDecodeToTheirArt) {
  const std::string dist = written_set();
  for (const TitleArt& art : kTitleArt) {
    SCOPED_TRACE(std::string(art.file_name));
    auto vga = std::make_unique<VgaState>();
    const DecodeReport report = decode_title_picture(read_host(dist + "/" + std::string(art.file_name)), *vga);
    EXPECT_EQ(report.stream_bytes, 480u * 320u);
    // The decoder fills the planes, and the picture read back from them must equal one drawn
    // afresh, so packing and unpacking together may lose nothing. Comparing inside EXPECT_TRUE
    // keeps a failure from printing both pictures.
    EXPECT_TRUE(picture_from_planes(*vga) == art.draw());
  }
}

TEST_F(MkdistTest, BatchFileStartsTheStarterFromItsFolder) {
  const std::string dist = written_set();
  // The batch file passes on at most two arguments and returns to the root afterwards. The
  // comparison is exact, so each line, the last included, must end in CR LF.
  EXPECT_EQ(text_of(read_host(dist + "/KORVANTA.BAT")), "@ECHO OFF\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\nCD \\\r\n");
}

TEST_F(MkdistTest, TextFilesAreGermanInCodePage437WithCrLfLines) {
  const std::string dist = written_set();
  struct TextCase {
    const char* name;
    std::string holds;
  };
  // "Straße" is written as two literals because a hex escape takes in every hex digit that
  // follows: the e right after \xE1 would be read as part of the number.
  const TextCase kCases[] = {
      {"KORVANTA.TXT", "vollst\x84ndig"},  // "vollständig": ä 84h
      {"BESTELL.TXT",
       "Stra\xE1"
       "e"},  // "Straße": ß E1h
  };
  for (const TextCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = text_of(read_host(dist + "/" + c.name));
    EXPECT_NE(text.find(c.holds), std::string::npos);
    size_t line_start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Letters such as 84h are negative where char is signed and would fail the test for 20h and
      // above, hence the unsigned copy.
      const auto byte = static_cast<uint8_t>(text[i]);
      if (byte == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "a bare line feed at " << i;
        // The length leaves out the CR: in "AB\r\n" the line feed is at 3, so 3 - 1 - 0 gives 2,
        // and the next line starts at 4. Testing for the CR first also keeps i - 1 from wrapping
        // below zero.
        EXPECT_LE(i - 1 - line_start, 80u) << "a line longer than the screen ends at " << i;
        line_start = i + 1;
      } else {
        // Besides CR, the one control code allowed is 15h, which code page 437 shows as the
        // section sign.
        ASSERT_TRUE(byte == '\r' || byte >= 0x20 || byte == 0x15) << "control byte " << int{byte} << " at " << i;
      }
    }
  }
}

TEST_F(MkdistTest, CheckRejectsEachKindOfDamage) {
  // The lambdas capture nothing, so they convert to the plain function pointer. named is the file
  // the problem line must begin with.
  struct DamageCase {
    const char* what;
    void (*damage)(std::vector<DistFile>&);
    const char* named;
  };
  const DamageCase kCases[] = {
      {"starter one byte longer", [](auto& files) { find_file(files, "KORVANTA.EXE").bytes.push_back(0); },
       "KORVANTA.EXE"},
      {"module one byte shorter", [](auto& files) { find_file(files, "KORVANTA.OVL").bytes.pop_back(); },
       "KORVANTA.OVL"},
      {"signature in lower case", [](auto& files) { find_file(files, "DEMO-1.KOR").bytes[0] = 'k'; }, "DEMO-1.KOR"},
      {"own name moved to offset 0",
       [](auto& files) {
         Bytes& bytes = find_file(files, "KORV_003.DAT").bytes;
         // The 12 characters of the name move from offset 7 to 0, and the X then spoils the copy
         // at 7. The size stays right and the name is still in the file, so only a check at the
         // exact offset finds the damage. The ranges overlap, which std::copy allows here because
         // the target begins before the source.
         std::copy(bytes.begin() + 7, bytes.begin() + 19, bytes.begin());
         bytes[7] = 'X';
       },
       "KORV_003.DAT"},
      {"module missing",
       [](auto& files) {
         files.erase(
             std::find_if(files.begin(), files.end(), [](const DistFile& f) { return f.name == "KORVANTA.OVL"; }));
       },
       "KORVANTA.OVL"},
  };
  const std::vector<DistFile> good = made_set();
  // The undamaged set must pass first; otherwise a problem found below could not be put down to
  // the damage.
  ASSERT_TRUE(check_dist_set(manifest_, good).empty());
  for (const DamageCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<DistFile> files = good;
    c.damage(files);
    const std::vector<std::string> problems = check_dist_set(manifest_, files);
    // Each damage must give one problem and no follow-on reports. The ASSERT also guards the index
    // in the next line.
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests that the line begins with
    // the name.
    EXPECT_EQ(problems[0].rfind(c.named, 0), 0u) << problems[0];
  }
}

TEST(DistSpace, EachFileTakesWholeClusters) {
  const std::vector<DistFile> files = {{"A", Bytes(0)}, {"B", Bytes(1)}, {"C", Bytes(4096)}, {"D", Bytes(4097)}};
  struct SpaceCase {
    uint64_t cluster_bytes;
    uint64_t space_bytes;
  };
  // For 512-byte clusters: A is empty and takes none, B takes 512, C exactly 4096, and D's 4097
  // bytes need nine clusters, 4608. With 4096-byte clusters that one extra byte costs D a whole
  // second cluster.
  const SpaceCase kCases[] = {{1, 8194}, {512, 512 + 4096 + 4608}, {4096, 4096 + 4096 + 8192}};
  for (const SpaceCase& c : kCases) {
    EXPECT_EQ(space_in_clusters(files, c.cluster_bytes), c.space_bytes) << "clusters of " << c.cluster_bytes;
  }
}

// A manifest whose starter is larger than the delivered 66009 bytes: the
// set then grows past what the installer's free-space check stands for, and
// past the diskette. The 4 KiB clusters of the other sixteen files and a
// starter of up to 102400 bytes take 847872 bytes, the most whole clusters
// within 850000.
TEST(DistSpace, ASetTooLargeForTheInstallersCheckOrTheDisketteIsRefused) {
  struct LimitCase {
    uint32_t starter_bytes;
    bool installs;
    bool fits_diskette;
  };
  // 102400 bytes are exactly 25 clusters of 4 KiB. One byte more starts a 26th and brings the set
  // to 851968, over the installer's limit but still within the diskette. The last starter breaks
  // both limits.
  const LimitCase kCases[] = {{66009, true, true}, {102400, true, true}, {102401, false, true}, {800000, false, false}};
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.starter_bytes);
    const Manifest manifest = make_manifest(c.starter_bytes);
    DistInputs inputs{Bytes(c.starter_bytes, 0x7F), Bytes(kModuleBytes, 0x4D)};
    std::string error;
    const std::optional<std::vector<DistFile>> files = make_dist_set(manifest, inputs, error);
    ASSERT_TRUE(files) << error;
    const std::vector<std::string> problems = check_dist_set(manifest, *files);
    const auto says = [&](const std::string& text) {
      return std::any_of(problems.begin(), problems.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(says("more than the 850000 free bytes the installer asks for"), !c.installs);
    EXPECT_EQ(says("more than its 1457664"), !c.fits_diskette);
    // Each broken limit gives one line and nothing else is reported: none for the first two cases,
    // one for the third, two for the last.
    EXPECT_EQ(problems.size(), size_t{!c.installs} + size_t{!c.fits_diskette});
  }
}

TEST_F(MkdistTest, ModuleLeftOutOnlyWhenSaidSo) {
  inputs_.module.reset();
  const std::vector<DistFile> files = made_set();
  EXPECT_EQ(files.size(), 16u);
  // The third argument names files that may be absent. The same set without it is faulty, so
  // leaving out the module cannot go unnoticed.
  EXPECT_TRUE(check_dist_set(manifest_, files, {"KORVANTA.OVL"}).empty());
  EXPECT_FALSE(check_dist_set(manifest_, files).empty());
}

TEST(TextFiles, CharactersOutsideTheTextsCodePageAndTooLongTextsAreRefused) {
  std::string bad;
  // On refusal, bad receives the offending character as its code point, as the euro sign shows.
  EXPECT_FALSE(to_cp437_text("Preis 5 \u20AC", bad));  // €
  EXPECT_EQ(bad, "U+20AC");
  // The conversion also turns a lone line feed into CR LF, so sources can be written with plain
  // \n.
  EXPECT_EQ(to_cp437_text("Gr\u00FC\u00DFe\n", bad), std::optional<std::string>("Gr\x81\xE1"
                                                                                "e\r\n"));  // ü 81h, ß E1h
  // "zu lang" has seven characters and is refused for six, not cut short.
  EXPECT_FALSE(padded_text("zu lang", 6));
  const std::optional<Bytes> padded = padded_text("ab", 85);
  ASSERT_TRUE(padded);
  EXPECT_EQ(padded->size(), 85u);
  EXPECT_EQ(text_of(*padded).substr(0, 2), "ab");
  // "ab" has no line feed of its own, so both come from the 83 bytes of padding, which is thus
  // broken into lines and not one long run.
  EXPECT_EQ(std::count(padded->begin(), padded->end(), '\n'), 2);
}

}  // namespace
}  // namespace korvanta
