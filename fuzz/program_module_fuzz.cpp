// Random program-module files against the header checks of the hand-over:
// a refusal is one of the module errors, and a module they accept is one
// the file holds whole, built for this runtime, within the machine's memory
// and a data segment; its stored image then gives the host program or
// nothing (an image that unpacks to more or less than it states, or to no
// executable file, is nothing). The header's fields read back as written.
//
// The first input byte chooses the machine: bit 0 a coprocessor, bit 1 a
// runtime the module was built for (its own id, so that old seeds still
// pass that check), bits 2-3 the free memory. The rest is the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "console/error.h"
#include "console/packed_image_format.h"
#include "console/program_module.h"
#include "frontends/module_image/image_reader.h"

namespace {

namespace error = korvanta::error;
using korvanta::kModuleHeaderBytes;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::array<uint32_t, 4> kFreeMemoryBytes = {0, 100000, 400000, 655360};

bool is_module_error(uint16_t refusal) {
  return refusal == error::kNotAModule || refusal == error::kModuleOtherVersion ||
         refusal == error::kModuleNeedsCoprocessor || refusal == error::kModuleHeaderMismatch ||
         refusal == error::kModuleTooBig || refusal == error::kOutOfMemory;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> file(data + 1, size - 1);
  const std::span<const uint8_t> header_bytes = file.first(std::min(file.size(), kModuleHeaderBytes));
  korvanta::ModuleHost host{(data[0] & 1) != 0, kFreeMemoryBytes[(data[0] >> 2) & 3], korvanta::module_runtime_id()};
  if (header_bytes.size() == kModuleHeaderBytes && (data[0] & 2) != 0) {
    host.runtime_id = korvanta::read_module_header(header_bytes.first<kModuleHeaderBytes>()).runtime_id;
  }

  const uint16_t refusal = korvanta::module_refusal(header_bytes, file.size(), host);
  if (header_bytes.size() == kModuleHeaderBytes) {
    // Every field reads back as written; the reserved bytes are written as 0.
    const auto fields = korvanta::read_module_header(header_bytes.first<kModuleHeaderBytes>());
    auto written = korvanta::serialise_module_header(fields);
    std::array<uint8_t, kModuleHeaderBytes> expected{};
    std::copy(header_bytes.begin(), header_bytes.end(), expected.begin());
    std::copy(korvanta::kModuleMagic.begin(), korvanta::kModuleMagic.end(), expected.begin());
    std::fill(expected.begin() + 29, expected.end(), 0);
    require(written == expected);
  }
  if (refusal != 0) {
    require(is_module_error(refusal));
    return 0;
  }

  require(header_bytes.size() == kModuleHeaderBytes &&
          std::equal(korvanta::kModuleMagic.begin(), korvanta::kModuleMagic.end(), header_bytes.begin()));
  const auto header = korvanta::read_module_header(header_bytes.first<kModuleHeaderBytes>());
  require(header.format_version == korvanta::kModuleFormatVersion);
  require(header.runtime_id == host.runtime_id);
  require(!header.needs_coprocessor() || host.coprocessor_present);
  require(header.image_bytes > 0 && header.image_bytes <= file.size() - kModuleHeaderBytes);
  require(header.image_bytes <= korvanta::kUnpackedImageMostBytes);
  require(header.memory_bytes <= host.free_memory_bytes && header.data_bytes <= korvanta::kDataSegmentMostBytes);

  const auto stored = file.subspan(kModuleHeaderBytes, header.image_bytes);
  const auto program = korvanta::module_host_program(header, stored, korvanta::unpack_module_image);
  if (!program) return 0;
  require(program->size() >= 4 && std::equal(program->begin(), program->begin() + 4,
                                             "\x7F"
                                             "ELF"));
  if (header.encoding == static_cast<uint8_t>(korvanta::ImageEncoding::host_program)) {
    require(std::equal(program->begin(), program->end(), stored.begin(), stored.end()));
  } else {
    require(header.encoding == static_cast<uint8_t>(korvanta::ImageEncoding::packed));
    require(program->size() <= korvanta::kUnpackedImageMostBytes);
  }
  return 0;
}
