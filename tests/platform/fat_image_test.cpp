/*
 * Builds real FAT12 and FAT16 images with mkfs.fat and mtools, then reads them back through
 * FatImage and compares names, contents and fault texts. The usual path is to load the image into
 * a string, patch bytes in it where a test needs damage, open it through open_bytes and then walk,
 * list or read. Damage to the boot sector must stop the opening, while damage to a cluster chain
 * must show up only when that chain is followed. The last tests open host files directly, to cover
 * failures of the host itself. The host needs fsck.fat and the mtools commands.
 */
#include "platform/dos/fat_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/temp_folder.h"

namespace korvanta {
namespace {

// Only a view: the string must outlive whatever reads through the span and must not be resized
// meanwhile.
std::span<const uint8_t> span_of(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The image in `bytes` (kept by the caller); null with the fault in `fault`.
std::unique_ptr<FatImage> open_bytes(const std::string& bytes, std::string& fault) {
  return FatImage::open(std::make_unique<MemoryImageBytes>(span_of(bytes)), fault);
}

// Gathers the pieces that read_file hands to the callback. On a failure the text may be
// incomplete, so callers look at result as well.
std::string file_text(const FatImage& image, const FatEntry& entry, FatResult& result) {
  std::string text;
  result = image.read_file(entry, [&](std::span<const uint8_t> bytes) {
    text.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
  });
  return text;
}

// fsck.fat's own count of an image: used and total clusters.
void fsck_clusters(const std::string& image, uint32_t& used, uint32_t& total) {
  // The counts come back through references because ASSERT macros need a void function. A failed
  // one leaves only this function, and the caller goes on with its own starting values. The -n
  // option keeps fsck.fat from changing the image.
  std::string said;
  ASSERT_EQ(run_host_tool({"fsck.fat", "-n", image}, &said), "");
  std::smatch match;
  ASSERT_TRUE(std::regex_search(said, match, std::regex(R"((\d+)/(\d+) clusters)"))) << said;
  used = static_cast<uint32_t>(std::stoul(match[1]));
  total = static_cast<uint32_t>(std::stoul(match[2]));
}

// A 1.44 MB diskette as mkfs.fat and mtools make it: files in the root
// (one with a long name, one deleted, one hidden) and a subfolder.
class FatImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    image_ = (folder_ / "disk.img").string();
    ASSERT_EQ(make_fat_image(image_, 12, 1440, "KORVANTA"), "");
    // 3000 bytes fill five 512-byte clusters and 440 bytes of a sixth. That gives a chain long
    // enough to damage in the middle and a tail that must not be returned.
    for (int i = 0; i < 3000; ++i) big_ += static_cast<char>(i * 13 % 256);
    folder_.write("README.TXT", "hello\r\n");
    folder_.write("BIG.DAT", big_);
    folder_.write("Long File Name.txt", "long");
    folder_.write("DELETED.TXT", "gone");
    folder_.write("HIDDEN.SYS", "hidden");
    folder_.write("INNER.TXT", "inner");
    const std::string f = folder_.string() + "/";
    // The order of the files here is the order the listing test expects from the root folder.
    ASSERT_EQ(
        copy_into_image(
            image_, {f + "README.TXT", f + "BIG.DAT", f + "Long File Name.txt", f + "DELETED.TXT", f + "HIDDEN.SYS"},
            "::/"),
        "");
    ASSERT_EQ(run_host_tool({"mmd", "-i", image_, "::/SUB"}), "");
    ASSERT_EQ(copy_into_image(image_, {f + "INNER.TXT"}, "::/SUB/INNER.TXT"), "");
    // Deleted only after SUB was made, so that SUB cannot take the freed entry and a deleted one
    // stays in the middle of the root.
    ASSERT_EQ(run_host_tool({"mdel", "-i", image_, "::/DELETED.TXT"}), "");
    ASSERT_EQ(run_host_tool({"mattrib", "-i", image_, "+h", "::/HIDDEN.SYS"}), "");
    // Loaded after the last tool has run; bytes_ and offsets_ would otherwise describe an older
    // state of the image.
    bytes_ = read_host_file(image_);
    offsets_ = image_offsets(bytes_);
  }

  // Opens bytes_ as it stands, so a test that patches it must do so before this call. A failure is
  // reported here but still returns null, which the caller has to check.
  std::unique_ptr<FatImage> open_image() {
    std::string fault;
    auto image = open_bytes(bytes_, fault);
    EXPECT_NE(image, nullptr) << fault;
    return image;
  }

  TempFolder folder_;
  std::string image_;
  std::string big_;
  std::string bytes_;
  ImageOffsets offsets_;
};

TEST_F(FatImageTest, ReadsTheDisketteAsMtoolsWroteIt) {
  auto image = open_image();
  ASSERT_NE(image, nullptr);
  const FatLayout& layout = image->layout();
  EXPECT_EQ(layout.kind, FatKind::fat12);
  EXPECT_EQ(layout.bytes_per_sector, 512);
  EXPECT_EQ(layout.sectors_per_cluster, 1);
  EXPECT_EQ(layout.media_id, 0xF0);
  uint32_t used = 0;
  uint32_t total = 0;
  fsck_clusters(image_, used, total);
  // fsck.fat serves as an independent judge of the counts. Clusters are numbered from 2, so 2847
  // of them run from 2 to 2848.
  EXPECT_EQ(layout.clusters, total);
  EXPECT_EQ(layout.clusters, 2847u);
  EXPECT_EQ(image->free_clusters(), total - used);
  EXPECT_EQ(image->volume_label(), "KORVANTA");

  // In the folder's order; the long name's pieces, the deleted file and the
  // label left out; the long name by its short one.
  std::vector<FatEntry> root;
  ASSERT_EQ(image->list(nullptr, root), FatResult::ok);
  std::vector<std::string> names;
  for (const auto& entry : root) names.push_back(entry.name);
  ASSERT_EQ(names, (std::vector<std::string>{"README.TXT", "BIG.DAT", "LONGFI~1.TXT", "HIDDEN.SYS", "SUB"}));
  EXPECT_EQ(root[1].size_bytes, 3000u);
  EXPECT_TRUE(root[4].is_folder());
  // A hidden file is listed like the others and carries its attribute; leaving it out is not the
  // reader's task.
  EXPECT_NE(root[3].attributes & fat_attribute::kHidden, 0);

  FatResult result{};
  EXPECT_EQ(file_text(*image, root[0], result), "hello\r\n");
  EXPECT_EQ(file_text(*image, root[1], result), big_);
  EXPECT_EQ(result, FatResult::ok);

  std::optional<FatEntry> sub;
  const std::vector<std::string> path = {"SUB"};
  ASSERT_EQ(image->walk(path, sub), FatResult::ok);
  ASSERT_TRUE(sub);
  FatEntry inner;
  ASSERT_EQ(image->find(&*sub, "INNER.TXT", inner), FatResult::ok);
  EXPECT_EQ(file_text(*image, inner, result), "inner");
  // A null folder stands for the root.
  EXPECT_EQ(image->find(nullptr, "DELETED.TXT", inner), FatResult::missing);
  // README.TXT exists, but walk accepts only folders, so the path counts as missing.
  const std::vector<std::string> through_a_file = {"README.TXT"};
  EXPECT_EQ(image->walk(through_a_file, sub), FatResult::missing);
}

TEST_F(FatImageTest, ReadsTheFirstFatWhenTheSecondDiffers) {
  // The second FAT says BIG.DAT ends after its first cluster.
  const uint64_t entry = root_entry(bytes_, offsets_, "BIG     DAT");
  ASSERT_NE(entry, 0u);
  // Bytes 26 and 27 of a folder entry hold the first cluster, low byte first. The casts keep a
  // char above 127 from turning negative and spoiling the upper bits.
  const uint32_t first = static_cast<uint8_t>(bytes_[entry + 26]) | static_cast<uint8_t>(bytes_[entry + 27]) << 8;
  // 0xFFF ends a FAT12 chain. A reader that used the second FAT would get 512 bytes and then find
  // the chain too short for 3000.
  set_fat_entry(bytes_, offsets_, offsets_.second_fat, first, 0xFFF);
  auto image = open_image();
  ASSERT_NE(image, nullptr);
  FatEntry big;
  ASSERT_EQ(image->find(nullptr, "BIG.DAT", big), FatResult::ok);
  FatResult result{};
  EXPECT_EQ(file_text(*image, big, result), big_);
  EXPECT_EQ(result, FatResult::ok);
}

// Each damage as the reader must meet it: refused at the start, or a
// damaged listing or file whose fault says what is wrong.
struct Damage {
  // Exactly one of refused and damaged is set in each row, and it decides which half of the test
  // loop runs. The apply function gets a copy of the image, its offsets, the first cluster of
  // BIG.DAT and the position of its folder entry.
  const char* what;
  std::function<void(std::string& bytes, const ImageOffsets& at, uint32_t big_first, uint64_t big_entry)> apply;
  const char* refused;  // the start's fault, or null
  const char* damaged;  // the fault of reading BIG.DAT (or listing SUB), or null
};

TEST_F(FatImageTest, RefusesOrReportsEachDamage) {
  const uint64_t entry = root_entry(bytes_, offsets_, "BIG     DAT");
  ASSERT_NE(entry, 0u);
  const uint32_t first = static_cast<uint8_t>(bytes_[entry + 26]) | static_cast<uint8_t>(bytes_[entry + 27]) << 8;
  // The chain rows rely on BIG.DAT lying in consecutive clusters, as it does when copied to a
  // fresh disk. The loop, for example, points the third cluster (start + 2) back to the first,
  // before the sixth cluster that 3000 bytes need.
  const Damage kDamages[] = {
      {"cut short", [](std::string& b, auto&, auto, auto) { b.resize(1024 * 1024); }, "cut short", nullptr},
      {"shorter than a sector", [](std::string& b, auto&, auto, auto) { b.resize(100); }, "shorter than a boot sector",
       nullptr},
      {"no signature",
       [](std::string& b, auto&, auto, auto) {
         poke(b, 510, {0, 0});
       },
       "55AAh", nullptr},
      {"300 bytes per sector",
       [](std::string& b, auto&, auto, auto) {
         // 0x012C is 300, stored low byte first like the other numbers patched here.
         poke(b, 11, {0x2C, 0x01});
       },
       "bytes per sector", nullptr},
      {"3 sectors per cluster", [](std::string& b, auto&, auto, auto) { poke(b, 13, {3}); }, "sectors per cluster",
       nullptr},
      {"FAT32",
       [](std::string& b, auto&, auto, auto) {
         // FAT32 leaves the 16-bit count of sectors per FAT at zero, and that is how it is
         // recognised.
         poke(b, 22, {0, 0});
       },
       "FAT32", nullptr},
      {"no FAT", [](std::string& b, auto&, auto, auto) { poke(b, 16, {0}); }, "no FAT", nullptr},
      {"FATs over the whole disk",
       [](std::string& b, auto&, auto, auto) {
         // 0x1000 is 4096 sectors for one FAT, more than the 2880 of the whole diskette.
         poke(b, 22, {0x00, 0x10});
       },
       "no room", nullptr},
      {"a FAT too small",
       [](std::string& b, auto&, auto, auto) {
         // One sector holds 341 entries of 12 bits, far fewer than 2847 clusters need.
         poke(b, 22, {1, 0});
       },
       "too small", nullptr},
      {"a loop",
       [](std::string& b, auto& at, auto start, auto) { set_fat_entry(b, at, at.first_fat, start + 2, start); },
       nullptr, "loops back to cluster"},
      {"a cluster out of range",
       [](std::string& b, auto& at, auto start, auto) { set_fat_entry(b, at, at.first_fat, start + 1, 4000); }, nullptr,
       "cluster 4000, outside the data area (2-2848)"},
      {"a free cluster in the chain",
       [](std::string& b, auto& at, auto start, auto) { set_fat_entry(b, at, at.first_fat, start, 0); }, nullptr,
       "a free cluster"},
      {"a bad cluster in the chain",
       [](std::string& b, auto& at, auto start, auto) { set_fat_entry(b, at, at.first_fat, start, 0xFF7); }, nullptr,
       "a cluster marked bad"},
      {"a first cluster out of range",
       [](std::string& b, auto&, auto, auto e) {
         // 0x0FF0 is 4080, beyond the last cluster, 2848.
         poke(b, e + 26, {0xF0, 0x0F});
       },
       nullptr, "starts at cluster 4080"},
      {"a size beyond the chain",
       [](std::string& b, auto&, auto, auto e) {
         // 0x000186A0 is 100000, while the six clusters of the chain hold 6 * 512 = 3072 bytes.
         poke(b, e + 28, {0xA0, 0x86, 0x01, 0});
       },
       nullptr, "100000 bytes long, its cluster chain holds only 3072"},
  };
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    // Each row damages a fresh copy. It is declared before the image, so it also outlives the
    // image that reads from it.
    std::string bytes = bytes_;
    damage.apply(bytes, offsets_, first, entry);
    std::string fault;
    auto image = open_bytes(bytes, fault);
    if (damage.refused != nullptr) {
      EXPECT_EQ(image, nullptr);
      EXPECT_NE(fault.find(damage.refused), std::string::npos) << fault;
      continue;
    }
    ASSERT_NE(image, nullptr) << fault;
    FatEntry big;
    // The folder entry itself is still legible, so the lookup succeeds and the damage appears only
    // when the chain is read.
    ASSERT_EQ(image->find(nullptr, "BIG.DAT", big), FatResult::ok);
    FatResult result{};
    file_text(*image, big, result);
    EXPECT_EQ(result, FatResult::damaged);
    EXPECT_NE(image->fault().find(damage.damaged), std::string::npos) << image->fault();
    EXPECT_NE(image->fault().find("BIG.DAT"), std::string::npos) << image->fault();
  }
}

TEST_F(FatImageTest, AFolderWhoseChainLoopsIsDamaged) {
  // SUB's one cluster leads back to itself: without an end mark in it, the
  // listing would go round for ever.
  std::string bytes = bytes_;
  const uint64_t entry = root_entry(bytes, offsets_, "SUB        ");
  ASSERT_NE(entry, 0u);
  const uint32_t first = static_cast<uint8_t>(bytes[entry + 26]) | static_cast<uint8_t>(bytes[entry + 27]) << 8;
  set_fat_entry(bytes, offsets_, offsets_.first_fat, first, first);
  for (uint64_t at = offsets_.cluster(first); at < offsets_.cluster(first) + offsets_.cluster_bytes; at += 32) {
    // A zero first byte ends a folder and 0xE5 marks a deleted entry, so the scan now passes over
    // the rest of the cluster and follows the chain.
    if (bytes[at] == 0) bytes[at] = static_cast<char>(0xE5);
  }
  std::string fault;
  auto image = open_bytes(bytes, fault);
  ASSERT_NE(image, nullptr) << fault;
  std::optional<FatEntry> sub;
  // The second name forces walk to search inside SUB; finding SUB alone would not follow its
  // chain.
  const std::vector<std::string> path = {"SUB", "X"};
  EXPECT_EQ(image->walk(path, sub), FatResult::damaged);
  EXPECT_NE(image->fault().find("the folder SUB loops back to cluster " + std::to_string(first)), std::string::npos)
      << image->fault();
}

TEST(FatImage, AFolderThatNeverEndsStopsAtDosLimit) {
  // A FAT16 disk of 1 KiB clusters whose subfolder's chain runs on for
  // 2100 clusters (67200 entries) without an end mark.
  TempFolder folder;
  const std::string image = (folder / "d16.img").string();
  ASSERT_EQ(make_fat_image(image, 16, 8192, "BIG", {"-s", "2"}), "");
  ASSERT_EQ(run_host_tool({"mmd", "-i", image, "::/SUB"}), "");
  std::string bytes = read_host_file(image);
  const ImageOffsets at = image_offsets(bytes);
  ASSERT_TRUE(at.fat16);
  const uint64_t entry = root_entry(bytes, at, "SUB        ");
  ASSERT_NE(entry, 0u);
  constexpr uint32_t kFirst = 100;
  // At 1 KiB a cluster holds 32 entries, so the limit of 65536 is reached after 2048 clusters,
  // before the chain ends.
  constexpr uint32_t kCount = 2100;
  poke(bytes, entry + 26, {kFirst, 0});
  for (uint32_t cluster = kFirst; cluster < kFirst + kCount; ++cluster) {
    // Each cluster leads to the next and the last gets the FAT16 end mark. The chain has no loop,
    // so the limit on entries is what must stop the listing.
    set_fat_entry(bytes, at, at.first_fat, cluster, cluster + 1 < kFirst + kCount ? cluster + 1 : 0xFFFF);
    for (uint64_t byte = at.cluster(cluster); byte < at.cluster(cluster) + at.cluster_bytes; byte += 32) {
      bytes[byte] = static_cast<char>(0xE5);
    }
  }
  std::string fault;
  auto opened = open_bytes(bytes, fault);
  ASSERT_NE(opened, nullptr) << fault;
  EXPECT_EQ(opened->layout().kind, FatKind::fat16);
  std::optional<FatEntry> sub;
  const std::vector<std::string> path = {"SUB"};
  ASSERT_EQ(opened->walk(path, sub), FatResult::ok);
  std::vector<FatEntry> entries;
  EXPECT_EQ(opened->list(&*sub, entries), FatResult::damaged);
  EXPECT_NE(opened->fault().find("does not end within 65536 entries"), std::string::npos) << opened->fault();
}

TEST_F(FatImageTest, AFileThatShrinksIsUnreadableNotReadPastItsEnd) {
  const std::string copy = (folder_ / "shrinks.img").string();
  write_host_file(copy, bytes_);
  std::string fault;
  auto image = open_fat_image_file(copy, fault);
  ASSERT_NE(image, nullptr) << fault;
  FatEntry big;
  ASSERT_EQ(image->find(nullptr, "BIG.DAT", big), FatResult::ok);
  // Cut where the data area starts: the boot sector, the FATs and the root folder remain, but no
  // file contents. The file is looked up beforehand, and only the reading meets the loss.
  ASSERT_EQ(truncate(copy.c_str(), static_cast<off_t>(offsets_.data)), 0);
  FatResult result{};
  file_text(*image, big, result);
  // Unlike damaged, this result says that the host failed to deliver bytes, not that the FAT
  // structures are wrong.
  EXPECT_EQ(result, FatResult::unreadable);
  EXPECT_NE(image->fault().find("the host gave no"), std::string::npos) << image->fault();
}

TEST(FatImage, AHostFileThatIsNoImageIsRefusedWithItsReason) {
  TempFolder folder;
  // Long enough to hold a boot sector, so the refusal comes from the missing signature and not
  // from the length.
  folder.write("notes.txt", std::string(4096, 'x'));
  std::string fault;
  EXPECT_EQ(open_fat_image_file((folder / "notes.txt").string(), fault), nullptr);
  EXPECT_EQ(fault, "its boot sector has no 55AAh signature");
  EXPECT_EQ(open_fat_image_file(folder.string(), fault), nullptr);
  EXPECT_EQ(fault, "it is no regular file");
  EXPECT_EQ(open_fat_image_file((folder / "missing.img").string(), fault), nullptr);
  EXPECT_EQ(fault, "it cannot be opened: No such file or directory");
}

}  // namespace
}  // namespace korvanta
