/*
 * Expands run-length codes into the VGA planes and reads the planes back as colour numbers, so a
 * file can be compared with the picture it was made from. The code loop only tells literals from
 * runs. The writer behind it keeps its place in the planes between bytes, so a run may cross a
 * plane line or a scan line.
 */
#include "tools/picture/picture_decoder.h"

#include "platform/bios/vga.h"
#include "tools/picture/picture_codes.h"

namespace korvanta {
namespace {

// Where the next picture byte goes.
class PlaneWriter {
 public:
  explicit PlaneWriter(VgaState& vga) : vga_(vga) {}

  void put(uint8_t value) {
    vga_.planes[kStreamPlaneOrder[plane_step_]][offset_] = value;
    ++offset_;
    ++stream_bytes_;
    if (++line_bytes_ < kPlaneLineBytes) return;
    line_bytes_ = 0;
    plane_step_ = (plane_step_ + 1) % kPlaneCount;
    // The first three plane lines start over on the same 80 bytes; after
    // the fourth the offset is already at the next scan line.
    if (plane_step_ != 0) offset_ = static_cast<uint16_t>(offset_ - kPlaneLineBytes);
  }
  uint64_t stream_bytes() const { return stream_bytes_; }

 private:
  VgaState& vga_;
  uint16_t offset_ = 0;
  int line_bytes_ = 0;
  int plane_step_ = 0;
  uint64_t stream_bytes_ = 0;
};

}  // namespace

DecodeReport decode_picture_codes(std::span<const uint8_t> codes, VgaState& vga) {
  PlaneWriter writer(vga);
  size_t at = 0;
  while (at < codes.size()) {
    const uint8_t code = codes[at++];
    if (!is_run_code(code)) {
      writer.put(code);
      continue;
    }
    // Tested before the value is read, so codes that end after a run byte draw nothing for it and
    // are reported.
    if (at == codes.size()) return {writer.stream_bytes(), true};
    const uint8_t value = codes[at++];
    // C5h 07h, for instance, draws 07h five times.
    for (int count = code - kRunCodeBase; count > 0; --count) writer.put(value);
  }
  return {writer.stream_bytes(), false};
}

DecodeReport decode_title_picture(std::span<const uint8_t> file, VgaState& vga) {
  if (file.size() < kOwnNameBytes) return {0, false};
  return decode_picture_codes(file.subspan(kOwnNameBytes), vga);
}

ColourPicture picture_from_planes(const VgaState& vga) {
  ColourPicture picture;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) picture.set(x, y, colour_number_at(vga, x, y));
  }
  return picture;
}

}  // namespace korvanta
