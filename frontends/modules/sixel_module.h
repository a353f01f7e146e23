// The sixel encoder, which lives in korvanta-sixel.so with libsixel
// (host_module.h says where it is found), loaded by the first sixel picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bios/vga_palette.h"

namespace korvanta {

inline constexpr const char* kSixelModuleFile = "korvanta-sixel.so";
inline constexpr uint32_t kSixelPartsVersion = 1;

struct SixelParts {
  // As encode_sixel in frontends/sixel/sixel_encoder.h.
  std::string (*encode)(const std::vector<uint8_t>& colour_numbers, int width, int height,
                        const std::array<Rgb, 16>& colours);
};

// The module's parts, loading it on the first call; null with `error` set
// (one plain line) when it is missing or cannot be loaded.
const SixelParts* sixel_parts(std::string& error);

}  // namespace korvanta
