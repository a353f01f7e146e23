/*
 * Compares the manifest of the distribution with a table that spells out its expected entries. The
 * manifest itself stands in the order of verification; two numbers in an entry give its place in
 * the order of copying and in the starter's own checks. in_copy_order and starter_check_list
 * deliver the entries in those two orders.
 */
#include "console/manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace korvanta {
namespace {

struct Row {
  std::string_view name;
  uint32_t size_bytes;
  std::string_view check_text;  // empty: no content check
  uint32_t check_offset;
  // Counts from 1 and differs from the table position: the batch file stands last but is copied
  // ninth.
  int copy_order;
  bool in_root;
  // Counts from 1; 0 marks a file that the starter does not check.
  int starter_order;
};

// The distribution as delivered, in verification order.
constexpr Row kDelivered[] = {
    {"KORVANTA.EXE", 66009, "", 0, 1, false, 0},
    {"KORVANTA.OVL", 117993, "", 0, 2, false, 1},
    {"KORVANTE.OVL", 87023, "", 0, 3, false, 2},
    {"DEMO.EXE", 68230, "", 0, 4, false, 0},
    {"DEMO-1.KOR", 284, "KOR1", 0, 5, false, 0},
    {"DEMO-2.KOR", 284, "KOR1", 0, 6, false, 0},
    {"DEMO-3.KOR", 284, "KOR1", 0, 7, false, 0},
    {"KORVANTA.DAT", 852, "KOR1", 0, 8, false, 3},
    {"KORV_001.DAT", 57082, "KORV_001.DAT", 0, 10, false, 4},
    {"KORV_002.DAT", 88122, "KORV_002.DAT", 0, 11, false, 5},
    {"KORV_003.DAT", 64836, "KORV_003.DAT", 7, 12, false, 6},
    {"KORV_004.DAT", 58868, "KORV_004.DAT", 7, 13, false, 7},
    {"KORV_005.DAT", 58116, "KORV_005.DAT", 7, 14, false, 8},
    {"KORV_006.DAT", 53792, "KORV_006.DAT", 7, 15, false, 0},
    {"KORVANTA.TXT", 47226, "", 0, 16, false, 9},
    {"BESTELL.TXT", 1606, "", 0, 17, false, 10},
    {"KORVANTA.BAT", 47, "", 0, 9, true, 0},
};

TEST(Manifest, HoldsEveryFileAsDelivered) {
  const Manifest manifest = make_manifest(66009);
  // Stops here if the counts differ, because the loop uses one index for both tables.
  ASSERT_EQ(std::size(kDelivered), manifest.size());
  for (size_t i = 0; i < manifest.size(); ++i) {
    const Row& row = kDelivered[i];
    const ManifestEntry& entry = manifest[i];
    SCOPED_TRACE(std::string(row.name));
    EXPECT_EQ(entry.name, row.name);
    EXPECT_EQ(entry.size_bytes, row.size_bytes);
    EXPECT_EQ(entry.check.has_value(), !row.check_text.empty());
    // An entry without a content check has no text or offset to compare.
    if (entry.check) {
      EXPECT_EQ(entry.check->text, row.check_text);
      EXPECT_EQ(entry.check->offset_bytes, row.check_offset);
    }
    EXPECT_EQ(entry.copy_order, row.copy_order);
    EXPECT_EQ(entry.destination == Destination::root_directory, row.in_root);
    EXPECT_EQ(entry.starter_order, row.starter_order);
  }
}

// The first entry is the starter, and its size comes from the argument rather than from a
// constant.
TEST(Manifest, CarriesTheStarterSizeItIsGiven) { EXPECT_EQ(make_manifest(123456)[0].size_bytes, 123456u); }

TEST(Manifest, StarterChecksTenFilesInItsOwnOrder) {
  const std::string_view expected[] = {"KORVANTA.OVL", "KORVANTE.OVL", "KORVANTA.DAT", "KORV_001.DAT", "KORV_002.DAT",
                                       "KORV_003.DAT", "KORV_004.DAT", "KORV_005.DAT", "KORVANTA.TXT", "BESTELL.TXT"};
  auto list = starter_check_list();
  for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].name, expected[i]) << i;
}

TEST(Manifest, CopyOrderPutsTheBatchFileNinth) {
  auto ordered = in_copy_order(make_manifest(1));
  EXPECT_EQ(ordered[0].name, "KORVANTA.EXE");
  // Index 8 is copy order 9, between KORVANTA.DAT with 8 and KORV_001.DAT with 10.
  EXPECT_EQ(ordered[8].name, "KORVANTA.BAT");
  EXPECT_EQ(ordered[9].name, "KORV_001.DAT");
  EXPECT_EQ(ordered[16].name, "BESTELL.TXT");
}

}  // namespace
}  // namespace korvanta
