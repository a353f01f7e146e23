/*
 * Converts the hand-over block to and from its fixed byte layout and copies those bytes into the
 * machine's state. The writer and the reader each keep a running offset, so the order of the calls
 * alone decides where a field lies. serialise and deserialise must therefore list the same fields
 * in the same order and widths.
 */
#include "starter/hand_over_block.h"

#include <algorithm>

namespace korvanta {
namespace {

class BlockWriter {
 public:
  explicit BlockWriter(HandOverBytes& bytes) : bytes_(bytes) {}
  // Puts the lowest byte first: 20 in two bytes becomes 14h 00h. The offset is not checked, so the
  // widths put must add up to no more than the array's size.
  void put(uint32_t value, int width_bytes) {
    for (int i = 0; i < width_bytes; ++i) bytes_[offset_++] = static_cast<uint8_t>(value >> (8 * i));
  }
  void put16(int16_t value) { put(static_cast<uint16_t>(value), 2); }
  void put32(int32_t value) { put(static_cast<uint32_t>(value), 4); }

 private:
  HandOverBytes& bytes_;
  size_t offset_ = 0;
};

class BlockReader {
 public:
  explicit BlockReader(std::span<const uint8_t, kHandOverBlockBytes> bytes) : bytes_(bytes) {}
  uint32_t take(int width_bytes) {
    uint32_t value = 0;
    // The byte is widened to 32 unsigned bits before the shift, so a top byte of 80h or more does
    // not run into the sign bit of an int.
    for (int i = 0; i < width_bytes; ++i) value |= uint32_t{bytes_[offset_++]} << (8 * i);
    return value;
  }
  int16_t take16() { return static_cast<int16_t>(static_cast<uint16_t>(take(2))); }
  int32_t take32() { return static_cast<int32_t>(take(4)); }

 private:
  std::span<const uint8_t, kHandOverBlockBytes> bytes_;
  size_t offset_ = 0;
};

}  // namespace

HandOverBytes serialise(const HandOverBlock& block) {
  HandOverBytes bytes{};
  BlockWriter out(bytes);
  // Four 2-byte fields and six 4-byte fields make 8 + 24 = 32 bytes.
  out.put16(block.mFirst);
  out.put16(block.mSecond);
  out.put16(block.mGiven);
  out.put16(block.mDefaulted);
  out.put32(block.oldCtrlCSegment);
  out.put32(block.oldCtrlCOffset);
  out.put32(block.oldCtrlBreakSegment);
  out.put32(block.oldCtrlBreakOffset);
  out.put32(block.oldPrintScreenSegment);
  out.put32(block.oldPrintScreenOffset);
  return bytes;
}

HandOverBlock deserialise(std::span<const uint8_t, kHandOverBlockBytes> bytes) {
  BlockReader in(bytes);
  HandOverBlock block;
  block.mFirst = in.take16();
  block.mSecond = in.take16();
  block.mGiven = in.take16();
  block.mDefaulted = in.take16();
  block.oldCtrlCSegment = in.take32();
  block.oldCtrlCOffset = in.take32();
  block.oldCtrlBreakSegment = in.take32();
  block.oldCtrlBreakOffset = in.take32();
  block.oldPrintScreenSegment = in.take32();
  block.oldPrintScreenOffset = in.take32();
  return block;
}

void store_hand_over_block(Machine& machine, const HandOverBlock& block) {
  const HandOverBytes bytes = serialise(block);
  std::copy(bytes.begin(), bytes.end(), machine.state().hand_over_block);
}

int32_t sign_extended(uint16_t value) { return static_cast<int16_t>(value); }

// Undoes sign_extended: F000h is kept as -4096, whose low 16 bits are F000h again.
uint16_t low_word(int32_t field) { return static_cast<uint16_t>(static_cast<uint32_t>(field)); }

}  // namespace korvanta
