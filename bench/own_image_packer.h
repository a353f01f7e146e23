// The kit's former own coder of module images (LZ77 and an adaptive binary
// range coder, x86 branch targets made absolute), kept only as the anchor
// of the packing comparison in module_coder_sizes.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvanta {

// `program` in the former packed format: its size (u32), then the coded bytes.
std::vector<uint8_t> pack_own_image(std::span<const uint8_t> program);

}  // namespace korvanta
