// The 32 bytes the starter passes to the main module: the M switch's two
// numbers and the three break-key vectors in force when the starter began.
// The layout is the main module's interface: fields in this order,
// little-endian, no gaps.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/machine/machine.h"

namespace korvanta {

struct HandOverBlock {
  int16_t mFirst = 0;      // first M number 1-32767; 10 without an M switch
  int16_t mSecond = 0;     // second M number 1-32767; 20 without an M switch
  int16_t mGiven = 0;      // 1 with an M switch
  int16_t mDefaulted = 0;  // 1 without one
  // The old vectors, each 16-bit half sign-extended: segment F000h is -4096.
  int32_t oldCtrlCSegment = 0;  // interrupt 23h
  int32_t oldCtrlCOffset = 0;
  int32_t oldCtrlBreakSegment = 0;  // interrupt 1Bh
  int32_t oldCtrlBreakOffset = 0;
  int32_t oldPrintScreenSegment = 0;  // interrupt 05h
  int32_t oldPrintScreenOffset = 0;
};

using HandOverBytes = std::array<uint8_t, kHandOverBlockBytes>;

HandOverBytes serialise(const HandOverBlock& block);
HandOverBlock deserialise(std::span<const uint8_t, kHandOverBlockBytes> bytes);

// Writes the block into the machine's hand-over area, where the main module
// finds it after the hand-over.
void store_hand_over_block(Machine& machine, const HandOverBlock& block);

// A 16-bit register value as a block field keeps it: 8000h-FFFFh become
// -32768 to -1.
int32_t sign_extended(uint16_t value);
// What a block field gives back to a vector: its low 16 bits.
uint16_t low_word(int32_t field);

}  // namespace korvanta
