// The kit's program-module file: a 32-byte header, the program image and
// any padding. The header alone decides whether a module may replace the
// running program on this machine, before anything of that program is
// given up.
//
//   0  8  magic "KORVMOD" and 1Ah
//   8  2  format version (1)
//  10  2  flags: bit 0, the module needs a numeric coprocessor
//  12  4  runtime id: the machine layout and runtime it was built for
//  16  4  conventional memory the module needs, in bytes
//  20  4  its data segment, in bytes
//  24  4  image bytes stored after the header
//  28  1  image encoding: 0 the host program as it is, 1 packed
//  29  3  reserved, 0
//
// Every number is little-endian. Bytes after the image are padding.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr size_t kModuleHeaderBytes = 32;
inline constexpr std::array<uint8_t, 8> kModuleMagic = {'K', 'O', 'R', 'V', 'M', 'O', 'D', 0x1A};
inline constexpr uint16_t kModuleFormatVersion = 1;
inline constexpr uint16_t kModuleFlagNeedsCoprocessor = 0x0001;
// A data segment is at most 64 KiB.
inline constexpr uint32_t kDataSegmentMostBytes = 0x10000;

// What a module is built against: the layout of the shared machine and the
// runtime behind the console. Programs and modules of one build share it.
uint32_t module_runtime_id();

enum class ImageEncoding : uint8_t { host_program = 0, packed = 1 };

struct ModuleHeader {
  uint16_t format_version = kModuleFormatVersion;
  uint16_t flags = 0;
  uint32_t runtime_id = 0;
  uint32_t memory_bytes = 0;
  uint32_t data_bytes = 0;
  uint32_t image_bytes = 0;
  uint8_t encoding = 0;  // an ImageEncoding; kept raw, since a file may hold any byte

  bool needs_coprocessor() const { return (flags & kModuleFlagNeedsCoprocessor) != 0; }
};

std::array<uint8_t, kModuleHeaderBytes> serialise_module_header(const ModuleHeader& header);
// The header fields of `bytes` (at least kModuleHeaderBytes); nothing is
// checked here.
ModuleHeader read_module_header(std::span<const uint8_t, kModuleHeaderBytes> bytes);

// What the refusals weigh a module against.
struct ModuleHost {
  bool coprocessor_present = false;
  uint32_t free_memory_bytes = 0;
  uint32_t runtime_id = 0;
};

// The refusal of a module file whose first bytes are `header_bytes` (fewer
// than kModuleHeaderBytes when the file is that short) and whose length is
// `file_bytes`, or 0 when it may replace the running program. In this order:
// 206 not a module (no magic), 205 another format version, 204 needs a
// coprocessor the machine lacks, 203 built for another runtime, 206 an image
// the file does not hold whole, larger than any image may be, or of an
// unknown encoding, 258 more memory than is free, 7 a data segment that
// cannot be placed.
uint16_t module_refusal(std::span<const uint8_t> header_bytes, uint64_t file_bytes, const ModuleHost& host);

// What module_refusal found wrong, for the person at the host: "it is not a
// program module (...)", "it needs a numeric coprocessor, ...". `refusal`
// is what module_refusal gave for the same arguments.
std::string module_refusal_reason(uint16_t refusal, std::span<const uint8_t> header_bytes, uint64_t file_bytes,
                                  const ModuleHost& host);

// The host program an accepted module's stored image stands for, or nothing
// when the image is damaged or no host program (error 206). A packed image
// goes through `unpack` (null: a packed image is refused).
std::optional<std::vector<uint8_t>> module_host_program(const ModuleHeader& header,
                                                        std::span<const uint8_t> stored_image, ImageUnpacker unpack);

}  // namespace korvanta
