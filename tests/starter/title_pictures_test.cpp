/*
 * Draws coded pictures through ShowTitlePicture into a test machine's planes and compares them
 * with planes worked out byte by byte from the stream the codes stand for. The first fixture maps
 * drive C to a temporary folder and sets a graphics mode; its helpers write the picture file,
 * split its length into blocks, run the decoder and copy the planes out. The second fixture builds
 * on it to run the whole title step on encoded artwork and checks pictures, colours, timing and
 * raised errors.
 */
#include "starter/title_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "console/error.h"
#include "platform/bios/vga_palette.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/pc_constants.h"
#include "starter/palette_fades.h"
#include "starter/title_picture_decoder.h"
#include "tests/starter/picture_bytes.h"
#include "tests/support/expect_error.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

using testing::Bytes;
using testing::joined;
using testing::repeated;
using Planes = std::array<Bytes, kPlaneCount>;

// Codes for `stream`: every byte as a run of up to 63 equal bytes.
Bytes runs_of(const Bytes& stream) {
  Bytes codes;
  for (size_t at = 0; at < stream.size();) {
    size_t count = 1;
    while (count < 63 && at + count < stream.size() && stream[at + count] == stream[at]) ++count;
    // 63 is the longest run because C0h + 63 is FFh, the highest byte. Even a single byte becomes
    // a pair, C1h and its value, so a value above C0h is not taken for a run code.
    codes.push_back(static_cast<uint8_t>(0xC0 + count));
    codes.push_back(stream[at]);
    at += count;
  }
  return codes;
}

// The planes a picture stream fills: each scan line is four plane lines of
// 80 bytes for the planes 2, 1, 0 and 3, all on the same 80 bytes.
Planes planes_of_stream(const Bytes& stream) {
  static constexpr int kLinePlane[kPlaneCount] = {2, 1, 0, 3};
  Planes planes;
  for (Bytes& plane : planes) plane.assign(kPlaneBytes, 0);
  for (size_t n = 0; n < stream.size(); ++n) {
    const size_t scan_line = n / 320;
    const size_t in_line = n % 320;
    planes[kLinePlane[in_line / 80]][(scan_line * 80 + in_line % 80) % kPlaneBytes] = stream[n];
  }
  return planes;
}

class TitlePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    folder_ = temp_.string();
    map_drive_folder(machine_->state().dos, kDriveC, folder_);
    machine_->state().dos.current_drive = kDriveC;
    ASSERT_TRUE(set_video_mode(*machine_, kVideoModeVga640x480));
  }

  void write_file(const std::string& name, const Bytes& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A picture file: its own name, then `data`.
  void write_picture(const Bytes& data) {
    write_file("KORV_001.DAT", joined({Bytes{'K', 'O', 'R', 'V', '_', '0', '0', '1', '.', 'D', 'A', 'T'}, data}));
  }
  void show(uint16_t full_blocks, uint16_t last_block_bytes) {
    // The explicit length 13 keeps the zero byte after the 12 characters of the name in the view;
    // built from the literal alone, the view would end before it.
    ShowTitlePicture(*machine_, std::string_view("KORV_001.DAT\0", 13), buffer_, full_blocks, last_block_bytes);
  }
  // Shows the picture with the blocks its data length gives.
  void show_data(const Bytes& data) {
    write_picture(data);
    // picture_blocks takes the size of the whole file, so the name's bytes are added to the data:
    // 64000 data bytes make a file of 64012, one full block and an empty last one.
    const PictureBlocks blocks = picture_blocks(static_cast<uint32_t>(data.size() + kPictureHeaderBytes));
    show(blocks.full_blocks, blocks.last_block_bytes);
  }
  Planes planes() const {
    Planes planes;
    for (int p = 0; p < kPlaneCount; ++p) {
      const uint8_t* plane = machine_->state().vga.planes[p];
      planes[p].assign(plane, plane + kPlaneBytes);
    }
    return planes;
  }
  bool any_handle_open() const {
    const auto& handles = machine_->state().dos.handles;
    // The search begins at kFirstFileHandle, so handles below it do not count even when they are
    // in use.
    return std::any_of(std::begin(handles) + kFirstFileHandle, std::end(handles),
                       [](const HandleEntry& handle) { return handle.in_use; });
  }
  // The first plane and offset where the planes differ from `expected`.
  static std::string first_difference(const Planes& actual, const Planes& expected) {
    for (int p = 0; p < kPlaneCount; ++p) {
      // This form of mismatch stops only at the end of the actual plane, so the expected one must
      // be at least as long; planes() and planes_of_stream() both give kPlaneBytes.
      auto [a, e] = std::mismatch(actual[p].begin(), actual[p].end(), expected[p].begin());
      if (a != actual[p].end()) {
        return "plane " + std::to_string(p) + " offset " + std::to_string(a - actual[p].begin()) + ": " +
               std::to_string(*a) + " instead of " + std::to_string(*e);
      }
    }
    return {};
  }

  TempFolder temp_{"korvanta-pictures"};
  std::unique_ptr<Machine> machine_;
  std::string folder_;
  Bytes buffer_ = Bytes(64002);
};

struct DecodeCase {
  const char* what;
  Bytes data;    // the codes after the own name
  Bytes stream;  // what they must draw, in stream order
};

// A code above C0h repeats the byte after it, the count being the code less C0h; C0h and lower
// values are drawn as they stand. The plane line case draws 63 + 20 = 83 bytes before its literal,
// 3 past a line of 80; the scan line case draws 5 x 63 + 8 = 323 bytes, 3 past 320.
std::vector<DecodeCase> decode_cases() {
  // 63999 literals put the next code on the last byte of a 64000-byte block, which parts the run
  // code C3h from the 55h it repeats.
  const Bytes filler_block = repeated(63999, 0x01);
  return {
      {"C0h is one picture byte", {0xC0, 0x07}, {0xC0, 0x07}},
      {"C1h 00h writes one zero byte", {0x09, 0xC1, 0x00, 0x05}, {0x09, 0x00, 0x05}},
      {"FFh AAh writes 63 bytes", {0xFF, 0xAA, 0x3C}, joined({repeated(63, 0xAA), {0x3C}})},
      {"a run crosses into the next plane line",
       {0xFF, 0x11, 0xD4, 0x22, 0x33},
       joined({repeated(63, 0x11), repeated(20, 0x22), {0x33}})},
      {"a run crosses into the next scan line",
       joined({{0xFF, 0x10, 0xFF, 0x20, 0xFF, 0x30, 0xFF, 0x40, 0xFF, 0x50}, {0xC8, 0x66}}),
       joined({repeated(63, 0x10), repeated(63, 0x20), repeated(63, 0x30), repeated(63, 0x40), repeated(63, 0x50),
               repeated(8, 0x66)})},
      {"a run byte ending a block takes its value from the next block", joined({filler_block, {0xC3, 0x55, 0x02}}),
       joined({filler_block, repeated(3, 0x55), {0x02}})},
      {"a run byte as the very last byte draws nothing more", {0x05, 0xC5}, {0x05}},
      {"data of exactly one block", repeated(64000, 0x02), repeated(64000, 0x02)},
      {"one block and a last block", joined({repeated(64000, 0x03), {0x04, 0xC2, 0x05}}),
       joined({repeated(64000, 0x03), {0x04, 0x05, 0x05}})},
  };
}

TEST_F(TitlePictureTest, CodesDrawTheirStreamAndLeaveTheRestOfTheScreenBlack) {
  for (const DecodeCase& c : decode_cases()) {
    SCOPED_TRACE(c.what);
    // Each case needs black planes to start from; without a new mode set, a longer picture drawn
    // before would still show past the end of a shorter one.
    ASSERT_TRUE(set_video_mode(*machine_, kVideoModeVga640x480));
    show_data(c.data);
    EXPECT_EQ(first_difference(planes(), planes_of_stream(c.stream)), "");
    // 0Fh has the bits of all four planes set, so later writes are not confined to the plane of
    // the last line drawn.
    EXPECT_EQ(machine_->state().vga.map_mask, 0x0F);
    EXPECT_FALSE(any_handle_open());
  }
}

TEST_F(TitlePictureTest, PlaneLinesFollowThePlaneOrderTwoOneZeroThree) {
  // One byte at the start of each plane line of the first scan line, and the
  // first byte of the second scan line.
  Bytes data;
  // These values lie below C0h and are literals; each with its 63 + 16 zeros fills one plane line
  // of 80, and its low digit is the plane it must reach.
  for (uint8_t value : {uint8_t{0xA2}, uint8_t{0xA1}, uint8_t{0xA0}, uint8_t{0xA3}}) {
    data.push_back(value);
    data.insert(data.end(), {0xFF, 0x00, 0xD0, 0x00});  // 79 zero bytes
  }
  data.push_back(0xB2);
  show_data(data);
  const auto& vga = machine_->state().vga;
  EXPECT_EQ(vga.planes[2][0], 0xA2);
  EXPECT_EQ(vga.planes[1][0], 0xA1);
  EXPECT_EQ(vga.planes[0][0], 0xA0);
  EXPECT_EQ(vga.planes[3][0], 0xA3);
  EXPECT_EQ(vga.planes[2][80], 0xB2);
  EXPECT_EQ(vga.planes[1][80], 0x00);
}

TEST_F(TitlePictureTest, BlocksOfAFile) {
  struct BlockCase {
    uint32_t file_bytes;
    uint16_t full_blocks;
    uint16_t last_block_bytes;
  };
  // The 12 bytes of the name come off first: 88122 leaves 88110, one block of 64000 and 24110
  // more. 64011 and 64012 lie on either side of a full block, the 5-byte file is shorter than the
  // name and must give zeros instead of wrapping, and 4194301024 gives 65535 full blocks, the most
  // sixteen bits hold.
  constexpr BlockCase kCases[] = {
      {57082, 0, 57070}, {88122, 1, 24110},           {64012, 1, 0}, {64011, 0, 63999}, {12, 0, 0},
      {5, 0, 0},         {4194301024u, 65535, 61012},
  };
  for (const BlockCase& c : kCases) {
    SCOPED_TRACE(c.file_bytes);
    const PictureBlocks blocks = picture_blocks(c.file_bytes);
    EXPECT_EQ(blocks.full_blocks, c.full_blocks);
    EXPECT_EQ(blocks.last_block_bytes, c.last_block_bytes);
  }
}

TEST_F(TitlePictureTest, BlocksBeyondSixteenBitsAreOutOfRange) {
  // The size is 4194304012, which still fits 32 bits, so it is the count of 65536 full blocks that
  // goes out of range and not the argument that wraps.
  expect_error(error::kOutOfRange, [] { picture_blocks(65536u * 64000u + 12); });
}

TEST_F(TitlePictureTest, ShortReadEndsTheDrawingWhereItStands) {
  // The blocks promise more than the file holds: the first block arrives
  // whole and is drawn, the short last block is not.
  write_picture(joined({repeated(64000, 0x0E), {0x01, 0x02}}));
  // Calls show() directly because show_data() would work out blocks that match the file; here
  // 64500 data bytes are asked for and 64002 are there.
  show(1, 500);
  EXPECT_EQ(first_difference(planes(), planes_of_stream(repeated(64000, 0x0E))), "");
  EXPECT_EQ(machine_->state().vga.map_mask, 0x0F);
  EXPECT_FALSE(any_handle_open());
}

TEST_F(TitlePictureTest, MissingOrHeadlessFilesDrawNothingAndRaiseNothing) {
  const Planes black = planes_of_stream({});
  show(0, 100);  // no file at all
  EXPECT_EQ(first_difference(planes(), black), "");
  EXPECT_EQ(machine_->state().vga.map_mask, 0x0F);

  // Four bytes are fewer than the name's 12, so there is no picture data to reach. The mode is not
  // set again in between, so the planes must have stayed black through both calls.
  write_file("KORV_001.DAT", {'K', 'O', 'R', 'V'});
  show(0, 100);
  EXPECT_EQ(first_difference(planes(), black), "");
  EXPECT_EQ(machine_->state().vga.map_mask, 0x0F);
  EXPECT_FALSE(any_handle_open());
}

TEST_F(TitlePictureTest, DataPastTheSegmentWrapsInsideThePlanes) {
  // 821 scan lines: the offset passes FFFFh in line 819 and goes on at 0.
  const Bytes stream = joined({repeated(819 * 320, 0x77), repeated(2 * 320, 0x99)});
  show_data(runs_of(stream));
  EXPECT_EQ(first_difference(planes(), planes_of_stream(stream)), "");
  EXPECT_EQ(machine_->state().vga.planes[2][0], 0x99);
}

// What the screen shows at the start of each long pause.
struct PauseWatcher {
  struct Seen {
    uint64_t pause_bios_ticks;
    ColourPicture picture;
    bool full_colours;
  };
  // Has to run while the title step is still under way, since the second picture replaces the
  // first. The colours count as full only when red, green and blue match the standard colour in
  // all 64 entries; a single entry that differs makes the result false.
  void look(const Machine& machine, uint64_t pause_bios_ticks) {
    const VgaState& vga = machine.state().vga;
    bool full = true;
    for (int entry = 0; entry < 64; ++entry) {
      const Rgb6 standard = standard_colour(static_cast<uint8_t>(entry));
      full = full && vga.colour_table[entry][0] == standard.red && vga.colour_table[entry][1] == standard.green &&
             vga.colour_table[entry][2] == standard.blue;
    }
    seen.push_back({pause_bios_ticks, picture_from_planes(vga), full});
  }

  std::vector<Seen> seen;
};

class TitleSequenceTest : public TitlePictureTest {
 protected:
  void write_title_pictures(bool first = true, bool second = true) {
    for (const TitleArt& art : kTitleArt) {
      if ((art.file_name == kFirstTitlePicture && !first) || (art.file_name == kSecondTitlePicture && !second))
        continue;
      // With these sizes the first file has only a partial block of 57070 bytes, while the second
      // has a full block and a last one of 24110, so the step meets both shapes.
      const uint64_t size = art.file_name == kFirstTitlePicture ? 57082 : 88122;
      const EncodedPicture encoded = encode_title_picture(art.draw(), art.file_name, size);
      ASSERT_TRUE(encoded.ok()) << encoded.error;
      write_file(std::string(art.file_name), encoded.file);
    }
  }
  // Runs the step; the error number it raised, or 0.
  int run_step() {
    Console console(*machine_, [](std::string_view) { return std::optional<std::string>{}; });
    return raised_error([&] { show_title_pictures(console, picture_cells_, palette_cells_, current_file_); });
  }

  // 32001 cells of 16 bits are 64002 bytes, the same size as buffer_ in the base fixture.
  std::vector<uint16_t> picture_cells_ = std::vector<uint16_t>(32001);
  std::vector<uint16_t> palette_cells_ = std::vector<uint16_t>(kPaletteTableCells);
  std::string current_file_;
};

TEST_F(TitleSequenceTest, ShowsBothPicturesFadedInAndHoldsThem) {
  write_title_pictures();
  // Replaces the graphics mode from SetUp with text mode, so that finding mode 12h at the end
  // shows the step set it itself.
  ASSERT_TRUE(set_video_mode(*machine_, 3));
  PauseWatcher watcher;
  ScriptedFrontend frontend;
  frontend.on_pause_start = [&](Machine& machine, uint64_t ticks) { watcher.look(machine, ticks); };
  machine_->set_frontend(&frontend);
  Clock clock(*machine_);
  const uint64_t start = clock.bios_ticks();
  EXPECT_EQ(run_step(), 0);
  // The frontend is local to this test while the machine belongs to the fixture and outlives it,
  // so the pointer is taken back before it can dangle.
  machine_->set_frontend(nullptr);

  // Two fade-ins of 64 x 2 ticks, the holds of 10 s (182 ticks) and 5 s (91).
  EXPECT_EQ(clock.bios_ticks() - start, 128u + 182u + 128u + 91u);
  // Asserted, not just expected, because the lines below index both entries.
  ASSERT_EQ(watcher.seen.size(), 2u);
  EXPECT_EQ(watcher.seen[0].pause_bios_ticks, 182u);
  EXPECT_TRUE(watcher.seen[0].picture == draw_night_title());
  EXPECT_TRUE(watcher.seen[0].full_colours);
  EXPECT_EQ(watcher.seen[1].pause_bios_ticks, 91u);
  EXPECT_TRUE(watcher.seen[1].picture == draw_sunset_title());
  EXPECT_TRUE(watcher.seen[1].full_colours);

  EXPECT_EQ(current_video_mode(*machine_), 0x12);
  EXPECT_EQ(machine_->state().vga.map_mask, 0x0F);
  EXPECT_EQ(current_file_, "KORV_001.DAT");
  EXPECT_FALSE(any_handle_open());
}

TEST_F(TitleSequenceTest, AMissingPictureFileIsFileNotFoundWithItsName) {
  struct MissingCase {
    bool first, second;
    const char* named;
  };
  constexpr MissingCase kCases[] = {{true, false, "KORV_002.DAT"}, {false, true, "KORV_001.DAT"}};
  for (const MissingCase& c : kCases) {
    SCOPED_TRACE(c.named);
    // The folder is shared by the cases, so the file written for the first case would otherwise
    // still be there when the second needs it missing. Removing a file that does not exist is no
    // error, which covers the first round.
    std::filesystem::remove(folder_ + "/KORV_001.DAT");
    std::filesystem::remove(folder_ + "/KORV_002.DAT");
    write_title_pictures(c.first, c.second);
    EXPECT_EQ(run_step(), 53);
    EXPECT_EQ(current_file_, c.named);
    EXPECT_FALSE(any_handle_open());
  }
}

TEST_F(TitleSequenceTest, AnAdapterWithoutTheGraphicsModeRaisesFive) {
  MachineSettings settings;
  settings.adapter = Adapter::ega;
  machine_ = make_test_machine(settings);
  // The mapping made in SetUp went with the machine just replaced; the new one needs its own drive
  // C on the same folder.
  map_drive_folder(machine_->state().dos, kDriveC, folder_);
  machine_->state().dos.current_drive = kDriveC;
  // With both files in place a missing file cannot be the cause, so the error must come from the
  // adapter.
  write_title_pictures();
  EXPECT_EQ(run_step(), 5);
}

}  // namespace
}  // namespace korvanta
