// The PNG writer, which lives in korvanta-png.so with libpng (host_module.h
// says where it is found), loaded by the first graphics dump.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvanta {

inline constexpr const char* kPngModuleFile = "korvanta-png.so";
inline constexpr uint32_t kPngPartsVersion = 1;

struct PngParts {
  // As write_rgb_png in frontends/png/png_writer.h; throws std::runtime_error.
  void (*write_rgb_png)(const std::string& png_path, int width, int height, std::span<const uint8_t> rgb);
};

// The module's parts, loading it on the first call; null with `error` set
// (one plain line) when it is missing or cannot be loaded.
const PngParts* png_parts(std::string& error);

}  // namespace korvanta
