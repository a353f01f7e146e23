#include "console/program_module.h"

#include <algorithm>
#include <string>

#include "console/error.h"
#include "console/packed_image_format.h"
#include "platform/machine/machine_state.h"

namespace korvanta {
namespace {

// Raised whenever what the console passes to a module across the exec
// changes (the argument vector, the environment, the carried files).
constexpr uint32_t kRuntimeInterfaceVersion = 1;

// A host program begins with the executable format's own magic.
constexpr std::array<uint8_t, 4> kHostProgramMagic = {0x7F, 'E', 'L', 'F'};

constexpr size_t kVersionOffset = 8;
constexpr size_t kFlagsOffset = 10;
constexpr size_t kRuntimeOffset = 12;
constexpr size_t kMemoryOffset = 16;
constexpr size_t kDataOffset = 20;
constexpr size_t kImageOffset = 24;
constexpr size_t kEncodingOffset = 28;

// Folds the four bytes of `value` in, lowest first, by FNV-1a steps: xor, then multiply modulo
// 2^32. Taking the bytes by shifts keeps the result independent of the host's byte order.
uint32_t mix(uint32_t hash, uint32_t value) {
  constexpr uint32_t kFnvPrime = 16777619;
  for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((value >> shift) & 0xFF)) * kFnvPrime;
  return hash;
}

void put16(std::span<uint8_t> bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
  put16(bytes, at, static_cast<uint16_t>(value));
  put16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

uint16_t get16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t get32(std::span<const uint8_t> bytes, size_t at) {
  // The high half is widened before the shift; as a plain 16-bit value it would become a signed
  // int, and a half of 8000h or more would reach the sign bit.
  return get16(bytes, at) | (uint32_t{get16(bytes, at + 2)} << 16);
}

bool known_encoding(uint8_t encoding) {
  return encoding == static_cast<uint8_t>(ImageEncoding::host_program) ||
         encoding == static_cast<uint8_t>(ImageEncoding::packed);
}

}  // namespace

uint32_t module_runtime_id() {
  constexpr uint32_t kFnvOffset = 2166136261u;
  uint32_t hash = mix(kFnvOffset, kMachineLayoutVersion);
  hash = mix(hash, kRuntimeInterfaceVersion);
  // A layout change that forgot the version still changes the size.
  return mix(hash, static_cast<uint32_t>(sizeof(MachineState)));
}

std::array<uint8_t, kModuleHeaderBytes> serialise_module_header(const ModuleHeader& header) {
  // Zeroed first, so the reserved bytes 29 to 31 go out as 0 without being written.
  std::array<uint8_t, kModuleHeaderBytes> bytes{};
  std::copy(kModuleMagic.begin(), kModuleMagic.end(), bytes.begin());
  put16(bytes, kVersionOffset, header.format_version);
  put16(bytes, kFlagsOffset, header.flags);
  put32(bytes, kRuntimeOffset, header.runtime_id);
  put32(bytes, kMemoryOffset, header.memory_bytes);
  put32(bytes, kDataOffset, header.data_bytes);
  put32(bytes, kImageOffset, header.image_bytes);
  bytes[kEncodingOffset] = header.encoding;
  return bytes;
}

ModuleHeader read_module_header(std::span<const uint8_t, kModuleHeaderBytes> bytes) {
  ModuleHeader header;
  header.format_version = get16(bytes, kVersionOffset);
  header.flags = get16(bytes, kFlagsOffset);
  header.runtime_id = get32(bytes, kRuntimeOffset);
  header.memory_bytes = get32(bytes, kMemoryOffset);
  header.data_bytes = get32(bytes, kDataOffset);
  header.image_bytes = get32(bytes, kImageOffset);
  header.encoding = bytes[kEncodingOffset];
  return header;
}

uint16_t module_refusal(std::span<const uint8_t> header_bytes, uint64_t file_bytes, const ModuleHost& host) {
  if (header_bytes.size() < kModuleHeaderBytes || file_bytes < kModuleHeaderBytes ||
      !std::equal(kModuleMagic.begin(), kModuleMagic.end(), header_bytes.begin())) {
    return error::kNotAModule;
  }
  const ModuleHeader header = read_module_header(header_bytes.first<kModuleHeaderBytes>());
  if (header.format_version != kModuleFormatVersion) return error::kModuleOtherVersion;
  if (header.needs_coprocessor() && !host.coprocessor_present) return error::kModuleNeedsCoprocessor;
  if (header.runtime_id != host.runtime_id) return error::kModuleHeaderMismatch;
  if (!known_encoding(header.encoding) || header.image_bytes == 0 || header.image_bytes > kUnpackedImageMostBytes ||
      header.image_bytes > file_bytes - kModuleHeaderBytes) {
    return error::kNotAModule;
  }
  if (header.memory_bytes > host.free_memory_bytes) return error::kModuleTooBig;
  if (header.data_bytes > kDataSegmentMostBytes) return error::kOutOfMemory;
  return 0;
}

std::string module_refusal_reason(uint16_t refusal, std::span<const uint8_t> header_bytes, uint64_t file_bytes,
                                  const ModuleHost& host) {
  if (header_bytes.size() < kModuleHeaderBytes || file_bytes < kModuleHeaderBytes ||
      !std::equal(kModuleMagic.begin(), kModuleMagic.end(), header_bytes.begin())) {
    return "it is not a program module (it does not begin with a module header)";
  }
  const ModuleHeader header = read_module_header(header_bytes.first<kModuleHeaderBytes>());
  switch (refusal) {
    case error::kModuleOtherVersion:
      return "it is a program module of format version " + std::to_string(header.format_version) +
             "; this kit reads version " + std::to_string(kModuleFormatVersion);
    case error::kModuleNeedsCoprocessor:
      return "it needs a numeric coprocessor, which the machine lacks";
    case error::kModuleHeaderMismatch:
      return "it was built for another build of the kit (runtime " + std::to_string(header.runtime_id) + ", this one " +
             std::to_string(host.runtime_id) + ")";
    case error::kModuleTooBig:
      return "it needs " + std::to_string(header.memory_bytes) + " bytes of memory; " +
             std::to_string(host.free_memory_bytes) + " are free";
    case error::kOutOfMemory:
      return "its data segment of " + std::to_string(header.data_bytes) + " bytes is larger than 64 KiB";
    default:
      break;
  }
  if (!known_encoding(header.encoding)) {
    return "its header is damaged (an image encoding " + std::to_string(header.encoding) + " that no module has)";
  }
  return "its header is damaged (a program image of " + std::to_string(header.image_bytes) + " bytes, in a file of " +
         std::to_string(file_bytes) + ")";
}

std::optional<std::vector<uint8_t>> module_host_program(const ModuleHeader& header,
                                                        std::span<const uint8_t> stored_image, ImageUnpacker unpack) {
  std::optional<std::vector<uint8_t>> program;
  if (header.encoding == static_cast<uint8_t>(ImageEncoding::packed)) {
    if (unpack != nullptr) program = unpack(stored_image);
  } else if (header.encoding == static_cast<uint8_t>(ImageEncoding::host_program)) {
    program.emplace(stored_image.begin(), stored_image.end());
  }
  if (!program || program->size() < kHostProgramMagic.size() ||
      !std::equal(kHostProgramMagic.begin(), kHostProgramMagic.end(), program->begin())) {
    return std::nullopt;
  }
  return program;
}

}  // namespace korvanta
