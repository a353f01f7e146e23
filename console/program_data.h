// Bytes a program owns in its data segment, where a vector or a peek can
// reach them: the do-nothing break-key handler (one CFh byte) lives here.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

// The program's data begins after the 256 bytes DOS keeps at the start of
// a program's memory.
inline constexpr uint16_t kProgramDataFirstOffset = 0x0100;

// One per program. Bytes once reserved stay the program's until it ends.
// Does not own the machine.
class ProgramData {
 public:
  explicit ProgramData(Machine& machine) : machine_(machine) {}

  // The program's data segment.
  uint16_t segment() const { return machine_.state().program.program_segment; }
  // Reserves `bytes` (0 counts as 1) and returns the offset of the first;
  // error 7 when the segment has no room left.
  uint16_t program_data_offset(uint16_t bytes);

  uint8_t read_byte(uint16_t offset) const;
  void write_byte(uint16_t offset, uint8_t value);

 private:
  Machine& machine_;
  uint32_t next_offset_ = kProgramDataFirstOffset;
};

}  // namespace korvanta
