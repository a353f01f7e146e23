// Unpacks a program image packed in the kit's own format (the model is in
// console/detail/packed_image_model.h; the packer in tools/pack_module).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvanta {

// The most a packed image may unpack to; a larger size is no image of ours.
inline constexpr uint32_t kUnpackedImageMostBytes = 64u << 20;

// The unpacked bytes, or nothing when `packed` is not a whole, sound packed
// image (cut short, a match reaching before the start or past the stated
// size, a stated size above kUnpackedImageMostBytes). Never reads outside
// `packed` and never writes past the stated size.
std::optional<std::vector<uint8_t>> unpack_image(std::span<const uint8_t> packed);

}  // namespace korvanta
