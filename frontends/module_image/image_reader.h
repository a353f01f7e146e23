// Unpacks a program module's packed image (console/packed_image_format.h)
// with liblzma: the reader every program that starts modules installs as
// its machine's image unpacker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvanta {

// The unpacked bytes, or nothing when `packed` is not a whole, sound packed
// image: cut short, bytes after the stream's end, a stream that gives more
// or fewer bytes than the stated size, a stated size above
// kUnpackedImageMostBytes or a dictionary above kImageDictionaryMostBytes.
// The output grows only as the stream yields bytes, so a stated size alone
// never makes it allocate.
std::optional<std::vector<uint8_t>> unpack_module_image(std::span<const uint8_t> packed);

}  // namespace korvanta
