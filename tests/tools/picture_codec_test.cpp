/*
 * Checks that pictures turned into run-length codes come back pixel for pixel, and that the
 * encoder meets a requested size exactly or refuses it. The first tests work on bare byte streams
 * with code_size_range and encode_stream; the later ones go through encode_title_picture, which
 * puts a 12-byte file name before the codes. Results are decoded into fresh VGA planes and
 * compared there or as pictures. The decoder is also fed hand-written codes, so its plane order is
 * pinned down without the encoder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "console/manifest.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/picture_encoder.h"
#include "tools/picture/title_art.h"

namespace korvanta {
namespace {

using Bytes = std::vector<uint8_t>;

// Bytes the decoder has not reached are expected to read 00h, so each decode gets a state of its
// own instead of reusing one.
std::unique_ptr<VgaState> blank_planes() { return std::make_unique<VgaState>(); }

// sizeof covers the whole contents because planes is an array inside the struct; a pointer there
// would shrink the comparison to a few bytes.
bool same_planes(const VgaState& a, const VgaState& b) { return std::memcmp(a.planes, b.planes, sizeof a.planes) == 0; }

std::string hex(const Bytes& bytes) {
  std::string text;
  // Two hex digits, a space and the closing null fill the four characters exactly.
  char cell[4];
  for (uint8_t byte : bytes) {
    std::snprintf(cell, sizeof cell, "%02X ", byte);
    text += cell;
  }
  return text;
}

// A picture with flat areas, colour 15 (plane bytes FFh), the byte C0h
// (pixels 0 and 1 of a byte in colour 4 give C0h in plane 2), single odd
// pixels and a dithered strip.
ColourPicture test_picture() {
  ColourPicture picture;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // Later rules overwrite earlier ones, so the order of these lines is part of the picture.
      uint8_t colour = 1;
      if (y < 100 && x < 320) colour = 15;
      if (y >= 200 && y < 220) colour = static_cast<uint8_t>((x + y) % 2 ? 4 : 10);
      if (y >= 300 && x % 8 < 2) colour = 4;
      // Odd pixels break up the runs. For example 135 * 7 + 4 * 13 = 997, so pixel (135, 4)
      // becomes 135 % 16 = 7 inside the area of colour 15.
      if ((x * 7 + y * 13) % 997 == 0) colour = static_cast<uint8_t>(x % 16);
      picture.set(x, y, colour);
    }
  }
  return picture;
}

// A byte stream and the shortest codes expected for it. A run is written as C0h plus its length,
// 63 at most, followed by the byte.
struct NaturalCase {
  Bytes stream;
  Bytes codes;
};

TEST(PictureEncoder, NaturalCodesFollowTheRunRules) {
  // In the case of 64 bytes E0h, 63 and one would also take four bytes (FF E0 C1 E0), but an even
  // split is expected. A run of 32 has the code C0h + 20h = E0h, the same as the byte it repeats.
  const NaturalCase kCases[] = {
      {{0xC0}, {0xC0}},  // C0h is a literal, not a run
      {{0xC0, 0xC0, 0xC0}, {0xC3, 0xC0}},
      {{0xC1}, {0xC1, 0xC1}},  // C1h-FFh only as runs of one
      {{0xFF}, {0xC1, 0xFF}},
      {{0x00}, {0x00}},
      {{0x00, 0xAA, 0x00}, {0x00, 0xAA, 0x00}},
      {Bytes(63, 0xAA), {0xFF, 0xAA}},
      {Bytes(64, 0x00), {0xFF, 0x00, 0x00}},        // 63 and a literal
      {Bytes(64, 0xE0), {0xE0, 0xE0, 0xE0, 0xE0}},  // two runs of 32
      {Bytes(126, 0x11), {0xFF, 0x11, 0xFF, 0x11}},
  };
  for (const NaturalCase& c : kCases) {
    const CodeSizeRange range = code_size_range(c.stream);
    EXPECT_EQ(range.minimal_bytes, c.codes.size()) << hex(c.stream);
    // The longest form writes each byte as a run of one, two code bytes for one stream byte.
    EXPECT_EQ(range.maximal_bytes, 2 * c.stream.size()) << hex(c.stream);
    auto codes = encode_stream(c.stream, c.codes.size());
    ASSERT_TRUE(codes) << hex(c.stream);
    EXPECT_EQ(*codes, c.codes) << hex(c.stream);
  }
}

TEST(PictureEncoder, GrownCodesStillDecodeToTheSameStream) {
  // A stream with long runs of literal bytes and of run-code bytes.
  Bytes stream(400, 0x00);
  // These bytes lie above C0h and have no literal form, so the encoder can lengthen them just by
  // splitting runs, two bytes at a time.
  stream.insert(stream.end(), 130, 0xFF);
  stream.insert(stream.end(), {0xC0, 0x01, 0xC1, 0xC0});
  stream.insert(stream.end(), 500, 0x55);
  const CodeSizeRange range = code_size_range(stream);
  auto natural = blank_planes();
  decode_picture_codes(*encode_stream(stream, range.minimal_bytes), *natural);

  // The stream has 400 + 130 + 4 + 500 = 1034 bytes, so sizes run up to 2068. The odd step makes
  // them alternate between odd and even, which need different ways of growing.
  for (uint64_t size = range.minimal_bytes; size <= range.maximal_bytes; size += 7) {
    auto codes = encode_stream(stream, size);
    ASSERT_TRUE(codes) << "size " << size;
    EXPECT_EQ(codes->size(), size);
    auto planes = blank_planes();
    const DecodeReport report = decode_picture_codes(*codes, *planes);
    EXPECT_EQ(report.stream_bytes, stream.size()) << "size " << size;
    EXPECT_FALSE(report.ends_in_run_code) << "size " << size;
    EXPECT_TRUE(same_planes(*planes, *natural)) << "size " << size;
  }
  EXPECT_FALSE(encode_stream(stream, range.minimal_bytes - 1));
  EXPECT_FALSE(encode_stream(stream, range.maximal_bytes + 1));
}

TEST(PictureEncoder, ByteC0hStaysALiteralInAFile) {
  ColourPicture picture;
  picture.set(0, 0, 4);  // colour bit 2: plane 2, the first plane line
  picture.set(1, 0, 4);
  const EncodedPicture encoded = encode_title_picture(picture, "KORV_001.DAT");
  ASSERT_TRUE(encoded.ok()) << encoded.error;
  EXPECT_EQ(Bytes(encoded.file.begin(), encoded.file.begin() + 12),
            Bytes({'K', 'O', 'R', 'V', '_', '0', '0', '1', '.', 'D', 'A', 'T'}));
  // Codes start right after the 12 name bytes. Written as a run of one, this byte would give C1h
  // C0h and push the zeros along by one.
  EXPECT_EQ(encoded.file[12], 0xC0);
  EXPECT_EQ(encoded.file[13], 0xFF);  // then the zeros as runs of 63
  EXPECT_EQ(encoded.file[14], 0x00);
}

TEST(PictureEncoder, PadsATitlePictureToExactlyTheAskedSize) {
  const ColourPicture picture = test_picture();
  const EncodedPicture natural = encode_title_picture(picture, "KORV_002.DAT");
  ASSERT_TRUE(natural.ok()) << natural.error;
  EXPECT_EQ(natural.file.size(), natural.minimal_file_bytes);
  // Odd extras need a step of one byte, such as a literal turned into a run of one; splitting a
  // run into two runs adds two.
  for (uint64_t extra : {0u, 1u, 2u, 3u, 999u, 30001u}) {
    const uint64_t size = natural.minimal_file_bytes + extra;
    const EncodedPicture encoded = encode_title_picture(picture, "KORV_002.DAT", size);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    EXPECT_EQ(encoded.file.size(), size);
    EXPECT_EQ(std::string(encoded.file.begin(), encoded.file.begin() + 12), "KORV_002.DAT");
    auto planes = blank_planes();
    const DecodeReport report = decode_title_picture(encoded.file, *planes);
    EXPECT_EQ(report.stream_bytes, uint64_t{kPictureStreamBytes}) << "extra " << extra;
    EXPECT_FALSE(report.ends_in_run_code) << "extra " << extra;
    EXPECT_TRUE(picture_from_planes(*planes) == picture) << "extra " << extra;
  }
}

TEST(PictureEncoder, RefusesSizesItCannotMeet) {
  const ColourPicture picture = test_picture();
  const uint64_t minimal = encode_title_picture(picture, "KORV_001.DAT").minimal_file_bytes;
  const EncodedPicture small = encode_title_picture(picture, "KORV_001.DAT", minimal - 1);
  EXPECT_FALSE(small.ok());
  EXPECT_TRUE(small.file.empty());
  // The least size is reported even on refusal, and the message names it, so a caller can say how
  // much room is needed.
  EXPECT_EQ(small.minimal_file_bytes, minimal);
  EXPECT_NE(small.error.find(std::to_string(minimal)), std::string::npos) << small.error;

  // Twelve name bytes and two code bytes for each stream byte are the upper limit; this asks for
  // one more.
  const EncodedPicture large =
      encode_title_picture(picture, "KORV_001.DAT", 12 + 2 * uint64_t{kPictureStreamBytes} + 1);
  EXPECT_FALSE(large.ok());

  // All white: every plane byte is FFh, so every code is two bytes long.
  ColourPicture white;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) white.set(x, y, 15);
  }
  const uint64_t white_minimal = encode_title_picture(white, "KORV_001.DAT").minimal_file_bytes;
  // With no literals to lengthen, the size grows in steps of two, so one extra byte cannot be met.
  EXPECT_TRUE(encode_title_picture(white, "KORV_001.DAT", white_minimal + 2).ok());
  EXPECT_FALSE(encode_title_picture(white, "KORV_001.DAT", white_minimal + 1).ok());

  // This name has 10 characters, not the 12 that the file's first field holds.
  EXPECT_FALSE(encode_title_picture(picture, "KORV_1.DAT", minimal).ok());
}

TEST(PictureDecoder, RunsGoOnIntoTheNextPlaneLineAndScanLine) {
  auto planes = blank_planes();
  // 50 zeros, then 63 bytes AAh: plane 2 bytes 50-79, plane 1 bytes 0-32.
  const Bytes first = {0xC0 + 50, 0x00, 0xFF, 0xAA};
  EXPECT_EQ(decode_picture_codes(first, *planes).stream_bytes, 113u);
  EXPECT_EQ(planes->planes[2][49], 0x00);
  EXPECT_EQ(planes->planes[2][50], 0xAA);
  EXPECT_EQ(planes->planes[2][79], 0xAA);
  EXPECT_EQ(planes->planes[1][0], 0xAA);
  EXPECT_EQ(planes->planes[1][32], 0xAA);
  EXPECT_EQ(planes->planes[1][33], 0x00);

  // 319 bytes reach the last byte of plane 3's line; the next go to plane 2
  // of the second scan line.
  planes = blank_planes();
  Bytes second;
  for (int i = 0; i < 5; ++i) second.insert(second.end(), {0xC0 + 63, 0x01});
  // Five runs of 63 and four literals make 315 + 4 = 319 bytes. The run of three then puts one
  // byte at the end of plane 3's line and two at the start of the next scan line.
  second.insert(second.end(), {0x01, 0x01, 0x01, 0x01, 0xC3, 0xBB});
  EXPECT_EQ(decode_picture_codes(second, *planes).stream_bytes, 322u);
  EXPECT_EQ(planes->planes[3][78], 0x01);
  EXPECT_EQ(planes->planes[3][79], 0xBB);
  EXPECT_EQ(planes->planes[2][80], 0xBB);
  EXPECT_EQ(planes->planes[2][81], 0xBB);
  EXPECT_EQ(planes->planes[0][80], 0x00);

  // A run byte as the last byte draws nothing more.
  planes = blank_planes();
  const DecodeReport report = decode_picture_codes(Bytes{0x07, 0xFF}, *planes);
  EXPECT_EQ(report.stream_bytes, 1u);
  EXPECT_TRUE(report.ends_in_run_code);
}

TEST(TitleArt, BothPicturesFitTheirManifestSizes) {
  const Manifest manifest = make_manifest(0);
  for (const TitleArt& art : kTitleArt) {
    // Zero stands for a picture the manifest does not list, which the assertion after the loop
    // catches.
    uint64_t size = 0;
    for (const ManifestEntry& entry : manifest) {
      if (entry.name == art.file_name) size = entry.size_bytes;
    }
    ASSERT_NE(size, 0u) << art.file_name;
    const ColourPicture picture = art.draw();
    const EncodedPicture encoded = encode_title_picture(picture, art.file_name, size);
    ASSERT_TRUE(encoded.ok()) << encoded.error;
    // Strictly less, so that the encoder really has to pad each picture to reach its manifest
    // size.
    EXPECT_LT(encoded.minimal_file_bytes, size) << art.file_name;
    EXPECT_EQ(encoded.file.size(), size) << art.file_name;
    auto planes = blank_planes();
    EXPECT_EQ(decode_title_picture(encoded.file, *planes).stream_bytes, uint64_t{kPictureStreamBytes});
    EXPECT_TRUE(picture_from_planes(*planes) == picture) << art.file_name;
  }
}

}  // namespace
}  // namespace korvanta
