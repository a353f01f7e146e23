/*
 * Turns a host program into a complete module file in memory. The stored image is chosen first,
 * because the header records its encoding and length; header and image are then checked together
 * by unpacking them again, and only after that are they joined and padded. Each failure sets
 * `error` and returns an empty vector, so no partly built module leaves this code.
 */
#include "tools/pack_module/module_builder.h"

#include <algorithm>

#include "console/packed_image_format.h"
#include "frontends/module_image/image_reader.h"
#include "tools/pack_module/image_packer.h"

namespace korvanta {
namespace {

std::vector<uint8_t> stored_image(std::span<const uint8_t> program, const ModuleRecipe& recipe,
                                  ImageEncoding& encoding) {
  encoding = recipe.encoding.value_or(ImageEncoding::host_program);
  // The header counts towards the limit, so a program exactly as long as pad_to_bytes does not fit
  // as it is.
  const bool fits_as_it_is = !recipe.pad_to_bytes || kModuleHeaderBytes + program.size() <= *recipe.pad_to_bytes;
  // An encoding named in the recipe is kept even when the result is too long; build_module then
  // reports the size.
  if (!recipe.encoding && !fits_as_it_is) encoding = ImageEncoding::packed;
  if (encoding == ImageEncoding::packed) return pack_image(program);
  return {program.begin(), program.end()};
}

}  // namespace

std::vector<uint8_t> build_module(std::span<const uint8_t> program, const ModuleRecipe& recipe, std::string& error) {
  // Checked first, so an empty image further down can only mean that packing failed.
  if (program.empty() || program.size() > kUnpackedImageMostBytes) {
    error = "the program has " + std::to_string(program.size()) + " bytes; a module holds 1 to " +
            std::to_string(kUnpackedImageMostBytes);
    return {};
  }
  ModuleHeader header;
  header.flags = recipe.needs_coprocessor ? kModuleFlagNeedsCoprocessor : 0;
  header.runtime_id = module_runtime_id();
  header.memory_bytes = recipe.memory_bytes;
  header.data_bytes = recipe.data_bytes;
  ImageEncoding encoding = ImageEncoding::host_program;
  std::vector<uint8_t> image = stored_image(program, recipe, encoding);
  if (image.empty()) {
    error = "liblzma could not pack the program";
    return {};
  }
  header.encoding = static_cast<uint8_t>(encoding);
  header.image_bytes = static_cast<uint32_t>(image.size());
  // What the hand-over will start, checked the way it checks it.
  const auto started = module_host_program(header, image, unpack_module_image);
  if (!started) {
    error = "the program is no host program the hand-over can start";
    return {};
  }
  // Compares the content too, since a start that succeeds does not prove that the bytes are the
  // same.
  if (!std::equal(started->begin(), started->end(), program.begin(), program.end())) {
    error = "the packed image does not unpack to the program";
    return {};
  }

  const auto head = serialise_module_header(header);
  std::vector<uint8_t> file(head.begin(), head.end());
  file.insert(file.end(), image.begin(), image.end());
  if (recipe.pad_to_bytes) {
    // Must come before the resize, which would otherwise cut off the end of the image.
    if (file.size() > *recipe.pad_to_bytes) {
      error = "the module takes " + std::to_string(file.size()) + " bytes, more than the " +
              std::to_string(*recipe.pad_to_bytes) + " to pad to";
      return {};
    }
    // The zeros lie behind the image and are not counted in image_bytes.
    file.resize(*recipe.pad_to_bytes, 0);
  }
  return file;
}

}  // namespace korvanta
