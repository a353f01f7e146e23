/*
 * Pins the byte layout of the hand-over block by comparing a filled block with a literal array,
 * then reads that array back. A second test fixes the two conversions between a 16-bit vector half
 * and its signed 32-bit field.
 */
#include "starter/hand_over_block.h"

#include <gtest/gtest.h>

namespace korvanta {
namespace {

TEST(HandOverBlock, FieldsLieInOrderLittleEndianWithoutGaps) {
  HandOverBlock block;
  block.mFirst = 0x0102;
  block.mSecond = -2;
  block.mGiven = 1;
  block.mDefaulted = 0;
  block.oldCtrlCSegment = sign_extended(0xF000);
  block.oldCtrlCOffset = sign_extended(0x1234);
  // Four different bytes make a wrong byte order visible: the value must come out as 0D 0C 0B 0A.
  block.oldCtrlBreakSegment = 0x0A0B0C0D;
  block.oldCtrlBreakOffset = -1;
  block.oldPrintScreenSegment = 0x70;
  block.oldPrintScreenOffset = 0x11223344;
  const HandOverBytes expected = {
      0x02, 0x01, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x00,  // the four M fields
      0x00, 0xF0, 0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00,  // Ctrl-C
      0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF,  // Ctrl-Break
      0x70, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,  // Print Screen
  };
  EXPECT_EQ(serialise(block), expected);
  const HandOverBlock back = deserialise(expected);
  EXPECT_EQ(serialise(back), expected);
  EXPECT_EQ(back.oldCtrlCSegment, -4096);
  EXPECT_EQ(back.oldCtrlCOffset, 4660);
}

TEST(HandOverBlock, AVectorHalfGoesBackAsItsLow16Bits) {
  // With bit 15 set the value drops by 65536: 61440 - 65536 = -4096.
  EXPECT_EQ(sign_extended(0xF000), -4096);
  EXPECT_EQ(sign_extended(0x8000), -32768);
  EXPECT_EQ(sign_extended(0x7FFF), 32767);
  EXPECT_EQ(low_word(-4096), 0xF000);
  EXPECT_EQ(low_word(0x12345678), 0x5678);
}

}  // namespace
}  // namespace korvanta
