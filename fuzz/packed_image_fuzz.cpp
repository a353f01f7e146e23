// The modules' reader against the packer. Random bytes as a packed image
// must unpack to nothing or to exactly the size the image states (ASan
// catches any byte read or written outside). Random programs, packed and
// unpacked, must come back unchanged; and the same packed image with one
// byte changed, or claiming a far larger size, must again unpack to
// nothing or to its stated size.
//
// The first input byte picks how the rest becomes a program: as it stands,
// or read as pairs (byte, run length) so that long repeats, matches and
// the call and jump opcodes E8h and E9h with their targets appear often.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/packed_image_format.h"
#include "frontends/module_image/image_reader.h"
#include "tools/pack_module/image_packer.h"

namespace {

// Keeps one run of the packer short under the sanitizers.
constexpr size_t kProgramMostBytes = 64 * 1024;
constexpr size_t kSizeFieldBytes = korvanta::kPackedStreamOffset;

uint32_t stated_size(std::span<const uint8_t> packed) {
  return uint32_t{packed[0]} | (uint32_t{packed[1]} << 8) | (uint32_t{packed[2]} << 16) | (uint32_t{packed[3]} << 24);
}

// Unpacks `packed`; a result must have the size the image states.
void unpack_checked(std::span<const uint8_t> packed) {
  const auto result = korvanta::unpack_module_image(packed);
  if (!result) return;
  if (packed.size() < kSizeFieldBytes || result->size() != stated_size(packed)) std::abort();
}

std::vector<uint8_t> program_from(std::span<const uint8_t> rest, bool as_runs) {
  if (!as_runs) return {rest.begin(), rest.end()};
  std::vector<uint8_t> program;
  for (size_t i = 0; i + 1 < rest.size() && program.size() < kProgramMostBytes; i += 2) {
    const size_t run = std::min<size_t>(rest[i + 1] % 64 + 1, kProgramMostBytes - program.size());
    // A byte F0h-FFh stands for a call or jump opcode (E8h, E9h).
    const uint8_t value = (rest[i] & 0xF0) == 0xF0 ? static_cast<uint8_t>(0xE8 + (rest[i] & 1)) : rest[i];
    program.insert(program.end(), run, value);
  }
  return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  unpack_checked(input);
  if (size == 0) return 0;

  const std::vector<uint8_t> program = program_from(input.subspan(1), (data[0] & 1) != 0);
  std::vector<uint8_t> packed = korvanta::pack_image(program);
  const auto unpacked = korvanta::unpack_module_image(packed);
  if (!unpacked || *unpacked != program) std::abort();

  // One byte of the coded stream changed, at a place and to a value the
  // first input byte chooses: a damaged image of a sound shape.
  if (packed.size() > kSizeFieldBytes) {
    const size_t place = kSizeFieldBytes + (size_t{data[0]} * 7919u) % (packed.size() - kSizeFieldBytes);
    packed[place] = static_cast<uint8_t>(packed[place] ^ (data[0] | 1));
    unpack_checked(packed);
    // The sound image cut short by one byte.
    packed[place] = static_cast<uint8_t>(packed[place] ^ (data[0] | 1));
    // The sound stream claiming a size far above what it holds.
    std::vector<uint8_t> claiming = packed;
    claiming[3] = static_cast<uint8_t>(claiming[3] | 0x03);
    unpack_checked(claiming);
    packed.pop_back();
    unpack_checked(packed);
  }
  return 0;
}
