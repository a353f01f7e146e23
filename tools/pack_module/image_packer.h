// Packs a host program into a program module's packed image
// (console/packed_image_format.h) with liblzma: the x86 branch filter and
// LZMA2 at its strongest setting, the dictionary just large enough.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvanta {

// The packed form of `program` (at most kUnpackedImageMostBytes, which the
// reader accepts); empty only if liblzma fails, which it does not for
// memory it can have.
std::vector<uint8_t> pack_image(std::span<const uint8_t> program);

}  // namespace korvanta
