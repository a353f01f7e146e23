// A plain decoder of title-picture files for the tools' own checks: it
// expands the codes into the VGA planes the way the starter draws them.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine/machine_state.h"
#include "tools/picture/colour_picture.h"

namespace korvanta {

struct DecodeReport {
  uint64_t stream_bytes;  // bytes drawn; a full screen is kPictureStreamBytes
  bool ends_in_run_code;  // the last code was a run byte without its value
};

// Expands `codes` into the planes of `vga`, plane lines in the order 2, 1,
// 0, 3 on the same 80 bytes, then the next scan line. Like the starter it
// does not count scan lines: data past a screen goes on at the next offset,
// which wraps within the 64 KiB planes.
DecodeReport decode_picture_codes(std::span<const uint8_t> codes, VgaState& vga);

// The same for a whole file: its 12-byte own name is skipped; a file shorter
// than that draws nothing.
DecodeReport decode_title_picture(std::span<const uint8_t> file, VgaState& vga);

// The colour numbers the planes of `vga` show.
ColourPicture picture_from_planes(const VgaState& vga);

}  // namespace korvanta
