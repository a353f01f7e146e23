#include "console/program_data.h"

#include "console/error.h"

namespace korvanta {
namespace {

constexpr uint32_t kSegmentBytes = 0x10000;

}  // namespace

uint16_t ProgramData::program_data_offset(uint16_t bytes) {
  const uint32_t wanted = bytes == 0 ? 1 : bytes;
  // The sum is 32-bit and cannot wrap: a request ending exactly at 10000h fits, one byte more is
  // refused.
  if (next_offset_ + wanted > kSegmentBytes) raise_error(error::kOutOfMemory);
  const auto offset = static_cast<uint16_t>(next_offset_);
  next_offset_ += wanted;
  return offset;
}

uint8_t ProgramData::read_byte(uint16_t offset) const { return machine_.read8(Machine::linear(segment(), offset)); }

void ProgramData::write_byte(uint16_t offset, uint8_t value) {
  machine_.write8(Machine::linear(segment(), offset), value);
}

}  // namespace korvanta
