/*
 * Checks that the picture buffer and palette table are reserved together or not at all, start out
 * zeroed, and are empty again after release. The limit is found from the machine's free memory and
 * tried one byte to either side of fitting.
 */
#include "starter/starter_tables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/error.h"
#include "platform/machine/startup_check.h"
#include "tests/starter/starter_test_machine.h"
#include "tests/support/expect_error.h"

namespace korvanta {
namespace {

using testing::StarterMachine;

TEST(StarterTables, BothTablesFitExactlyOrNotAtAll) {
  StarterMachine starter;
  // 32001 cells of the picture buffer and 192 of the palette table, two
  // bytes each.
  const uint32_t tables_bytes = (32001 + 192) * 2;
  const uint32_t free_bytes = free_memory_bytes(*starter.machine);
  ASSERT_GT(free_bytes, tables_bytes);

  StarterTables too_little;
  // Leaves 64385 bytes, one too few. The picture buffer alone, 64002 bytes, would still fit, yet
  // it must stay empty too.
  expect_error(error::kOutOfMemory, [&] { too_little.reserve(*starter.machine, free_bytes - tables_bytes + 1); });
  EXPECT_FALSE(too_little.reserved());
  EXPECT_TRUE(too_little.picture_buffer().empty());

  StarterTables just_enough;
  just_enough.reserve(*starter.machine, free_bytes - tables_bytes);
  ASSERT_TRUE(just_enough.reserved());
  ASSERT_EQ(just_enough.picture_buffer().size(), 32001u);
  ASSERT_EQ(just_enough.palette_table().size(), 192u);
  // The same 32001 cells seen as bytes, two per cell.
  EXPECT_EQ(just_enough.picture_bytes().size(), 64002u);
  const auto zero = [](uint16_t cell) { return cell == 0; };
  EXPECT_TRUE(std::all_of(just_enough.picture_buffer().begin(), just_enough.picture_buffer().end(), zero));
  EXPECT_TRUE(std::all_of(just_enough.palette_table().begin(), just_enough.palette_table().end(), zero));

  just_enough.release();
  EXPECT_FALSE(just_enough.reserved());
  EXPECT_TRUE(just_enough.palette_table().empty());
}

}  // namespace
}  // namespace korvanta
