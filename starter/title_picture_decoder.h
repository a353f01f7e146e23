// The starter's own decoder of the title pictures (KORV_001.DAT and
// KORV_002.DAT): it streams a file's codes through the picture read buffer
// in blocks of 64000 bytes and writes the expanded bytes into video memory,
// one 80-byte plane line after another in the plane order 2, 1, 0, 3.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

// The blocks the compressed data is read in.
inline constexpr uint32_t kPictureBlockBytes = 64000;
// A title-picture file starts with its own 12-byte name, which is skipped.
inline constexpr uint32_t kPictureHeaderBytes = 12;

// How a picture's data (the file less its header) splits into blocks.
struct PictureBlocks {
  uint16_t full_blocks;       // data length / 64000, rounded down
  uint16_t last_block_bytes;  // the rest, 0-63999
};

// The blocks of a file of `file_bytes`. A file shorter than its header has
// no data. Error 6 when the full blocks do not fit 16 bits (files beyond
// about 4 GB).
PictureBlocks picture_blocks(uint32_t file_bytes);

// Decodes the title-picture file `file_name` (a bare name in the current
// folder; a zero byte ends it) into the planes at A000h, reading it as
// DOS handle files through `picture_buffer` (at least 64000 bytes):
// `full_blocks` blocks of 64000 bytes, then one of `last_block_bytes`.
// Raises no error: a file that cannot be opened draws nothing, a short read
// or the end of the data ends the drawing where it stands. The file is
// closed and all four planes are enabled again at the end. A buffer shorter
// than one block draws nothing.
void ShowTitlePicture(Machine& machine, std::string_view file_name, std::span<uint8_t> picture_buffer,
                      uint16_t full_blocks, uint16_t last_block_bytes);

}  // namespace korvanta
