// Builds a program-module file from a host program: the header, the image
// (as it is, or packed when it would not fit otherwise) and the padding.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/program_module.h"

namespace korvanta {

struct ModuleRecipe {
  uint32_t memory_bytes = 0;
  uint32_t data_bytes = 0;
  bool needs_coprocessor = false;
  // The file's exact size; none: no padding.
  std::optional<uint64_t> pad_to_bytes;
  // None: the program as it is when it fits into pad_to_bytes (or there is
  // no size to meet), else packed.
  std::optional<ImageEncoding> encoding;
};

// The module file for `program` built for this build's runtime, or an
// empty vector and one plain line in `error` (a program that is no host
// program, or a module that does not fit into pad_to_bytes).
std::vector<uint8_t> build_module(std::span<const uint8_t> program, const ModuleRecipe& recipe, std::string& error);

}  // namespace korvanta
