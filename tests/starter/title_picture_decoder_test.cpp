// The starter's decoder, which writes whole plane lines, against the plain
// reference decoder (one video-memory write per byte): on both title
// pictures of the distribution and on streams that end, wrap or break off
// at awkward places, both must leave the same planes, map mask and
// sequencer index, and close the file.
#include "starter/title_picture_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/manifest.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine.h"
#include "platform/pc_constants.h"
#include "tests/starter/picture_bytes.h"
#include "tests/support/reference_title_picture_decoder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

using testing::Bytes;
using testing::joined;
using testing::repeated;
using Decoder = void (*)(Machine&, std::string_view, std::span<uint8_t>, uint16_t, uint16_t);

constexpr std::string_view kName = "KORV_001.DAT";

// What a decoder leaves: the planes and the two sequencer registers.
struct VgaAfter {
  Bytes planes;
  uint8_t sequencer_index = 0;
  uint8_t map_mask = 0;
  bool handle_left_open = false;
  bool operator==(const VgaAfter&) const = default;
};

struct StreamCase {
  const char* what;
  Bytes data;                           // the codes after the own name
  std::optional<PictureBlocks> blocks;  // none: as the file's length gives them
};

// Codes drawing `lines` scan lines of varied runs and literals.
Bytes varied_codes(int lines) {
  Bytes codes;
  for (int n = 0; n < lines * 320;) {
    const auto value = static_cast<uint8_t>(n * 7 % 192);
    if (n % 3 == 0) {
      const int count = 1 + n % 63;
      codes.insert(codes.end(), {static_cast<uint8_t>(0xC0 + count), value});
      n += count;
    } else {
      codes.push_back(value);
      ++n;
    }
  }
  return codes;
}

// `count` bytes with a run code of 32 on byte 63 of every 64, literals
// between: each run takes its byte from the next 64.
Bytes run_code_on_every_64th(size_t count) {
  Bytes codes(count);
  for (size_t n = 0; n < count; ++n) codes[n] = n % 64 == 63 ? 0xE0 : static_cast<uint8_t>(n % 0xC1);
  return codes;
}

// Rows of bytes above C0h of every length from 1 to 130, each ended by a
// literal: a row's codes start on its first byte and then on every other
// one, so its length decides whether the literal after it is a run's byte.
Bytes rows_of_high_bytes() {
  Bytes codes;
  for (int length = 1; length <= 130; ++length) {
    for (int n = 0; n < length; ++n) codes.push_back(static_cast<uint8_t>(0xC1 + (length + n) % 0x3F));
    codes.push_back(static_cast<uint8_t>(length));
  }
  return codes;
}

// `count` literals of changing value, so that a byte in the wrong place shows.
Bytes literals(size_t count) {
  Bytes codes(count);
  for (size_t n = 0; n < count; ++n) codes[n] = static_cast<uint8_t>(n % (0xC0 + 1));
  return codes;
}

// Bytes of any value, high ones as often as the rest.
Bytes random_bytes(size_t count) {
  std::mt19937 random(13);
  Bytes codes(count);
  for (uint8_t& byte : codes) byte = static_cast<uint8_t>(random());
  return codes;
}

class TitlePictureDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_ = make_test_machine();
    folder_ = temp_.string();
    map_drive_folder(machine_->state().dos, kDriveC, folder_);
    machine_->state().dos.current_drive = kDriveC;
  }

  void write_file(const Bytes& bytes) {
    std::ofstream(folder_ + "/" + std::string(kName), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Runs `decoder` on a freshly set graphics mode whose planes hold a
  // pattern, so that a byte either decoder leaves alone shows too.
  VgaAfter decode_with(Decoder decoder, PictureBlocks blocks) {
    EXPECT_TRUE(set_video_mode(*machine_, kVideoModeVga640x480));
    VgaState& vga = machine_->state().vga;
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      for (int offset = 0; offset < kPlaneBytes; ++offset) {
        vga.planes[plane][offset] = static_cast<uint8_t>(offset * 13 + plane);
      }
    }
    Bytes buffer(kPictureBlockBytes);
    decoder(*machine_, kName, buffer, blocks.full_blocks, blocks.last_block_bytes);
    VgaAfter after;
    after.planes.assign(&vga.planes[0][0], &vga.planes[0][0] + sizeof vga.planes);
    after.sequencer_index = vga.sequencer_index;
    after.map_mask = vga.map_mask;
    const auto& handles = machine_->state().dos.handles;
    for (int handle = kFirstFileHandle; handle < kDosHandleCount; ++handle) {
      after.handle_left_open = after.handle_left_open || handles[handle].in_use;
    }
    return after;
  }

  void expect_same_as_reference(const Bytes& file, std::optional<PictureBlocks> blocks = std::nullopt) {
    write_file(file);
    const PictureBlocks used = blocks.value_or(picture_blocks(static_cast<uint32_t>(file.size())));
    const VgaAfter expected = decode_with(reference::show_title_picture, used);
    const VgaAfter actual = decode_with(ShowTitlePicture, used);
    EXPECT_EQ(actual.sequencer_index, expected.sequencer_index);
    EXPECT_EQ(actual.map_mask, expected.map_mask);
    EXPECT_FALSE(actual.handle_left_open);
    const auto [a, e] = std::mismatch(actual.planes.begin(), actual.planes.end(), expected.planes.begin());
    EXPECT_TRUE(a == actual.planes.end()) << "plane " << (a - actual.planes.begin()) / kPlaneBytes << " offset "
                                          << (a - actual.planes.begin()) % kPlaneBytes;
  }

  TempFolder temp_{"korvanta-decoder"};
  std::unique_ptr<Machine> machine_;
  std::string folder_;
};

TEST_F(TitlePictureDecoderTest, BothTitlePicturesDecodeAsTheReferenceDecodesThem) {
  const Manifest manifest = make_manifest(kDeliveredStarterBytes);
  for (const TitleArt& art : kTitleArt) {
    SCOPED_TRACE(std::string(art.file_name));
    const auto entry =
        std::find_if(manifest.begin(), manifest.end(), [&](const ManifestEntry& e) { return e.name == art.file_name; });
    ASSERT_NE(entry, manifest.end());
    const EncodedPicture encoded = encode_title_picture(art.draw(), art.file_name, entry->size_bytes);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    expect_same_as_reference(encoded.file);
  }
}

TEST_F(TitlePictureDecoderTest, AwkwardStreamsDecodeAsTheReferenceDecodesThem) {
  const Bytes name(kName.begin(), kName.end());
  const Bytes block = varied_codes(200);  // more than one 64000-byte block
  const StreamCase kCases[] = {
      {"a picture of 480 scan lines", varied_codes(480), std::nullopt},
      {"data that ends inside a plane line", {0x01, 0xC5, 0x02, 0x03}, std::nullopt},
      {"a run code as the very last byte", {0x01, 0x02, 0xC9}, std::nullopt},
      {"a run across four plane lines", joined({{0x07}, repeated(6, 0xFF)}), std::nullopt},
      {"data past the 64 KiB segment (830 scan lines)", varied_codes(830), std::nullopt},
      {"a run byte ending the first block", joined({repeated(63999, 0x05), {0xE0, 0x44, 0x01}}), std::nullopt},
      {"blocks that promise more than the file holds", block, PictureBlocks{2, 100}},
      {"blocks that promise less than the file holds", block, PictureBlocks{0, 1000}},
      {"a last block the file holds only half of", repeated(30000, 0x11), PictureBlocks{0, 60000}},
      {"a last block the file holds all of but one byte", repeated(59999, 0x11), PictureBlocks{0, 60000}},
      {"no data at all", {}, std::nullopt},
      {"a chain of run codes from an even byte", repeated(3001, 0xC2), std::nullopt},
      {"a chain of run codes from an odd byte", joined({{0x01}, repeated(3001, 0xC2)}), std::nullopt},
      {"a run code on the last of every 64 bytes", run_code_on_every_64th(5000), std::nullopt},
      {"a chain of run codes ending the first block", joined({repeated(63999, 0xC3), {0x44, 0x01}}), std::nullopt},
      {"random bytes over two blocks", random_bytes(100000), std::nullopt},
      {"rows of high bytes of every length", rows_of_high_bytes(), std::nullopt},
      {"runs of one only", repeated(4000, 0xC1), std::nullopt},
      {"runs of 63 back to back", repeated(6001, 0xFF), std::nullopt},
      // The planes of a scan line in turn: what is left of the line the
      // data ends in goes to that line's plane.
      {"data that ends inside the second plane line", literals(80 + 7), std::nullopt},
      {"data that ends inside the third plane line", literals(2 * 80 + 7), std::nullopt},
      {"data that ends inside the fourth plane line", literals(3 * 80 + 7), std::nullopt},
      {"data that ends inside a plane line after many lines", literals(101 * 80 + 9), std::nullopt},
      {"literals written over by runs and runs by literals",
       joined({literals(5), {0xC1, 0xC1, 0x07, 0xFF, 0x09}, literals(3), {0xD0, 0xC0, 0xC2, 0xFE, 0x01}}),
       std::nullopt},
  };
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(c.what);
    expect_same_as_reference(joined({name, c.data}), c.blocks);
  }
}

TEST_F(TitlePictureDecoderTest, AFileShorterThanItsNameDrawsAsTheReferenceDraws) {
  expect_same_as_reference({'K', 'O', 'R'});
}

}  // namespace
}  // namespace korvanta
