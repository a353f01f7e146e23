#include "frontends/web/screen_updates.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/bios/screen_write.h"
#include "platform/bios/vga.h"
#include "platform/bios/video.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// One record of an update, its fields as the page reads them.
struct Record {
  char type;
  std::size_t at;  // offset of the fields in the update
};

uint16_t u16(const std::string& bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// Splits an update into its records the way the page does; fails the test
// on a record it cannot read.
std::vector<Record> records_of(const std::string& update) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < update.size()) {
    const char type = update[at++];
    records.push_back({type, at});
    switch (type) {
      case 'M':
        at += 1;
        break;
      case 'C':
        at += 48;
        break;
      case 'T':
        at += 6 + std::size_t{u16(update, at + 2)};
        break;
      case 'K':
        at += 5;
        break;
      case 'P':
        at += 5 + std::size_t{u16(update, at + 3)};
        break;
      case 'S':
        at += 14;
        break;
      case 'E':
        break;
      default:
        ADD_FAILURE() << "unknown record " << int{type};
        return records;
    }
  }
  EXPECT_EQ(at, update.size()) << "the last record runs past the update";
  return records;
}

std::string types_of(const std::vector<Record>& records) {
  std::string types;
  for (const Record& record : records) types += record.type;
  return types;
}

struct UpdatesFixture : ::testing::Test {
  void SetUp() override {
    machine = make_test_machine();
    ASSERT_TRUE(machine);
    ASSERT_TRUE(set_video_mode(*machine, 3));
  }
  std::unique_ptr<Machine> machine;
  ScreenUpdates updates;
};

TEST_F(UpdatesFixture, AFirstUpdateSendsTheWholeScreenAndASecondNothing) {
  const std::string first = updates.next(*machine);
  const auto records = records_of(first);
  // A cleared screen looks alike all over: one run of 2000 blanks.
  EXPECT_EQ(types_of(records), "MCTK");
  EXPECT_EQ(first[records[0].at], 0);                    // text mode
  EXPECT_EQ(u16(first, records[2].at), 0);               // from the first cell
  EXPECT_EQ(u16(first, records[2].at + 2), kTextCells);  // all 2000
  EXPECT_EQ(updates.next(*machine), "");
}

TEST_F(UpdatesFixture, OnlyChangedCellsAreSentEachRunOfOneLookInARecord) {
  updates.next(*machine);
  write_text_cell(*machine, 2, 10, {'A', 0x1E});  // yellow on blue
  write_text_cell(*machine, 2, 11, {'B', 0x1E});
  write_text_cell(*machine, 2, 13, {'C', 0x9E});  // blinking, one unchanged cell before it
  write_text_cell(*machine, 20, 0, {'D', 0x70});
  const std::string update = updates.next(*machine);
  const auto records = records_of(update);
  ASSERT_EQ(types_of(records), "TTTT");
  struct Run {
    int first;
    int count;
    uint8_t colours;
    uint8_t flags;
    const char* characters;
  };
  // The unchanged blank at column 13 travels along in the first run's
  // changed stretch, in its own look (light grey on black).
  const Run runs[] = {{2 * 80 + 10, 2, 0x1E, 0, "AB"},
                      {2 * 80 + 12, 1, 0x07, 0, " "},
                      {2 * 80 + 13, 1, 0x1E, 1, "C"},
                      {20 * 80, 1, 0x70, 0, "D"}};
  std::size_t found = 0;
  for (const Record& record : records) {
    const int first = u16(update, record.at);
    const int count = u16(update, record.at + 2);
    for (const Run& run : runs) {
      if (run.first != first) continue;
      SCOPED_TRACE(run.characters);
      EXPECT_EQ(count, run.count);
      EXPECT_EQ(static_cast<uint8_t>(update[record.at + 4]), run.colours);
      EXPECT_EQ(static_cast<uint8_t>(update[record.at + 5]), run.flags);
      EXPECT_EQ(update.substr(record.at + 6, count), run.characters);
      ++found;
    }
  }
  EXPECT_EQ(found, records.size());
}

TEST_F(UpdatesFixture, AForgottenPageGetsEverythingAgain) {
  updates.next(*machine);
  updates.forget();
  EXPECT_EQ(types_of(records_of(updates.next(*machine))), "MCTK");
}

TEST_F(UpdatesFixture, GraphicsSendChangedPlaneBytesAndAFadeOnlyColours) {
  updates.next(*machine);
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  const auto switched = records_of(updates.next(*machine));
  ASSERT_EQ(types_of(switched), "MCPPPP");  // the mode, the colours, all four planes
  EXPECT_EQ(updates.next(*machine), "");

  // Plane 2 only, two bytes far apart: two spans.
  vga_port_write(*machine, 0x3C4, 2);
  vga_port_write(*machine, 0x3C5, 0x04);
  vga_memory_write(*machine, 100, 0xAA);
  vga_memory_write(*machine, 30000, 0x55);
  std::string update = updates.next(*machine);
  auto records = records_of(update);
  ASSERT_EQ(types_of(records), "PP");
  EXPECT_EQ(update[records[0].at], 2);
  EXPECT_EQ(u16(update, records[0].at + 1), 100);
  EXPECT_EQ(u16(update, records[0].at + 3), 1);
  EXPECT_EQ(static_cast<uint8_t>(update[records[0].at + 5]), 0xAA);
  EXPECT_EQ(u16(update, records[1].at + 1), 30000);

  // A colour table write that a shown colour number uses: colour 1 is entry 1.
  vga_port_write(*machine, 0x3C8, 1);
  for (uint8_t value : {uint8_t{63}, uint8_t{0}, uint8_t{0}}) vga_port_write(*machine, 0x3C9, value);
  update = updates.next(*machine);
  records = records_of(update);
  ASSERT_EQ(types_of(records), "C");
  EXPECT_EQ(static_cast<uint8_t>(update[records[0].at + 3]), 255);  // colour 1 red
  EXPECT_EQ(static_cast<uint8_t>(update[records[0].at + 5]), 0);
  // An entry no colour number shows changes nothing on the screen.
  vga_port_write(*machine, 0x3C8, 6);
  for (uint8_t value : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) vga_port_write(*machine, 0x3C9, value);
  EXPECT_EQ(updates.next(*machine), "");
}

// The planes as a page holds them: what the 'P' records of the updates
// it got have written.
struct PagePlanes {
  std::vector<std::vector<uint8_t>> planes = std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(80 * 480));
  void apply(const std::string& update) {
    for (const Record& record : records_of(update)) {
      if (record.type != 'P') continue;
      const auto plane = static_cast<uint8_t>(update[record.at]);
      const uint16_t offset = u16(update, record.at + 1);
      const uint16_t count = u16(update, record.at + 3);
      ASSERT_LT(plane, 4);
      ASSERT_LE(offset + count, 80 * 480);
      std::memcpy(planes[plane].data() + offset, update.data() + record.at + 5, count);
    }
  }
};

// A picture drawn while the page is sent updates, as the starter's decoder
// draws one: a whole picture is one write of the screen, plane line after
// plane line. Whatever moment the updates look at, the page ends with the
// planes the machine ends with; a look that overlaps the drawing may send
// half a picture, never keep bytes as sent that were not.
TEST_F(UpdatesFixture, APageFollowingAPictureBeingDrawnEndsWithThePicture) {
  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  PagePlanes page;
  page.apply(updates.next(*machine));
  constexpr int kPictures = 200;
  std::atomic<bool> drawing{true};
  std::thread program([&] {
    std::array<uint8_t, kPlaneLineBytes> line{};
    for (int picture = 1; picture <= kPictures; ++picture) {
      ScreenWrite write(*machine);
      for (int row = 0; row < kGraphicsHeight; ++row) {
        for (int plane = 0; plane < 4; ++plane) {
          vga_port_write(*machine, 0x3C4, 2);
          vga_port_write(*machine, 0x3C5, static_cast<uint8_t>(1 << plane));
          line.fill(static_cast<uint8_t>(picture * 37 + row * 5 + plane));
          vga_memory_write_line(*machine, static_cast<uint16_t>(row * kPlaneLineBytes), line);
        }
      }
    }
    drawing.store(false);
  });
  while (drawing.load()) page.apply(updates.next(*machine));
  program.join();
  page.apply(updates.next(*machine));
  const VgaState& vga = machine->state().vga;
  for (int plane = 0; plane < 4; ++plane) {
    SCOPED_TRACE(plane);
    int wrong = 0;
    for (int offset = 0; offset < kPlaneLineBytes * kGraphicsHeight; ++offset) {
      if (page.planes[plane][offset] != vga.planes[plane][offset]) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << "plane bytes the page does not have";
  }
}

TEST(ToneRecord, CarriesDivisorStartAndDuration) {
  std::string out;
  append_tone_record(out, 1492, 123456789012, 144 * 2048);
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(out[0], 'S');
  EXPECT_EQ(u16(out, 1), 1492);
  double start = 0;
  std::memcpy(&start, out.data() + 3, sizeof start);  // little-endian host, as the page reads it
  EXPECT_EQ(start, 123456789012.0);
  uint32_t duration = 0;
  std::memcpy(&duration, out.data() + 11, sizeof duration);
  EXPECT_EQ(duration, 144u * 2048u);
}

}  // namespace
}  // namespace korvanta
