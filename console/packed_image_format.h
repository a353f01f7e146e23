// The layout of a program module's packed image (encoding 1), which the
// packer in tools/pack_module writes and the reader in
// frontends/module_image unpacks; both link the compression library, which
// the console may not.
//
//   0  4  the unpacked size in bytes, little-endian
//   4  1  the LZMA2 dictionary size, as the xz format writes it
//   5     a raw stream: the x86 branch filter, then LZMA2, to its end mark
//
// Nothing may follow the end mark inside the image.
#pragma once

#include <cstdint>

namespace korvanta {

// The most a packed image may unpack to; a larger size is no image of ours.
inline constexpr uint32_t kUnpackedImageMostBytes = 64u << 20;
// The largest dictionary an image may ask for: it bounds what the reader
// allocates whatever an image says, and is larger than any program of ours.
inline constexpr uint32_t kImageDictionaryMostBytes = 8u << 20;

inline constexpr uint32_t kPackedSizeFieldBytes = 4;
inline constexpr uint32_t kPackedDictionaryFieldBytes = 1;
inline constexpr uint32_t kPackedStreamOffset = kPackedSizeFieldBytes + kPackedDictionaryFieldBytes;

}  // namespace korvanta
