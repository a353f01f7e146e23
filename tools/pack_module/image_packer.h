// Packs a host program into the kit's packed image format, the one the
// console unpacks when a hand-over starts a module (the model lies in
// console/detail/packed_image_model.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvanta {

// The packed form of `program` (at most kUnpackedImageMostBytes, which the
// loader accepts).
std::vector<uint8_t> pack_image(std::span<const uint8_t> program);

}  // namespace korvanta
