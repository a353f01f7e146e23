// The function numbers of the interrupt services, each named once: what a
// caller puts in AH (AL for the palette subfunctions, AX for the mouse
// driver) before the interrupt, and what the emulated service dispatches on.
// The vector numbers themselves are in pc_constants.h.
#pragma once

#include <cstdint>

namespace korvanta {

// DOS, interrupt 21h: AH.
namespace dos_function {
inline constexpr uint8_t kCharacterInput = 0x01;   // wait, echo
inline constexpr uint8_t kCharacterOutput = 0x02;  // DL
inline constexpr uint8_t kDirectConsole = 0x06;    // DL = FFh reads
inline constexpr uint8_t kDirectInput = 0x07;      // wait, no echo, no break check
inline constexpr uint8_t kInputNoEcho = 0x08;
inline constexpr uint8_t kStringOutput = 0x09;   // DS:DX up to '$'
inline constexpr uint8_t kFlushKeyboard = 0x0C;  // then the input function in AL
inline constexpr uint8_t kSelectDrive = 0x0E;    // DL, 0 = A:
inline constexpr uint8_t kCurrentDrive = 0x19;
inline constexpr uint8_t kAllocationInfo = 0x1C;  // DL, 0 = current drive
inline constexpr uint8_t kSetVector = 0x25;       // vector AL to DS:DX
inline constexpr uint8_t kVersion = 0x30;
inline constexpr uint8_t kGetVector = 0x35;  // vector AL into ES:BX
inline constexpr uint8_t kFreeSpace = 0x36;  // DL, 0 = current drive
}  // namespace dos_function

// The video BIOS, interrupt 10h: AH.
namespace video_function {
inline constexpr uint8_t kSetMode = 0x00;
inline constexpr uint8_t kSetCursorShape = 0x01;
inline constexpr uint8_t kSetCursorPosition = 0x02;
inline constexpr uint8_t kGetCursorPosition = 0x03;
inline constexpr uint8_t kTeletypeOutput = 0x0E;
inline constexpr uint8_t kGetMode = 0x0F;
inline constexpr uint8_t kPalette = 0x10;             // subfunction in AL
inline constexpr uint8_t kDisplayCombination = 0x1A;  // AL 0: read
// What a BIOS that has function 1Ah answers in AL: the function number.
inline constexpr uint8_t kDisplayCombinationAnswer = kDisplayCombination;
}  // namespace video_function

// The palette subfunctions of video function 10h: AL.
namespace palette_function {
inline constexpr uint8_t kSetRegister = 0x00;
inline constexpr uint8_t kSetBorder = 0x01;
inline constexpr uint8_t kSetAllRegisters = 0x02;
inline constexpr uint8_t kGetRegister = 0x07;
inline constexpr uint8_t kGetBorder = 0x08;
inline constexpr uint8_t kGetAllRegisters = 0x09;
inline constexpr uint8_t kSetColour = 0x10;
inline constexpr uint8_t kSetColourBlock = 0x12;
inline constexpr uint8_t kGetColour = 0x15;
inline constexpr uint8_t kGetColourBlock = 0x17;
}  // namespace palette_function

// The keyboard BIOS, interrupt 16h: AH.
namespace keyboard_function {
inline constexpr uint8_t kRead = 0x00;
inline constexpr uint8_t kKeyAvailable = 0x01;
inline constexpr uint8_t kShiftFlags = 0x02;
inline constexpr uint8_t kExtendedRead = 0x10;
inline constexpr uint8_t kExtendedKeyAvailable = 0x11;
inline constexpr uint8_t kExtendedShiftFlags = 0x12;
}  // namespace keyboard_function

// The time of day, interrupt 1Ah: AH.
namespace time_function {
inline constexpr uint8_t kReadTickCount = 0x00;
}  // namespace time_function

// The mouse driver, interrupt 33h: AX.
namespace mouse_function {
inline constexpr uint16_t kReset = 0x0000;
inline constexpr uint16_t kSoftwareReset = 0x0021;
}  // namespace mouse_function

// AX for a call whose function goes in AH and whose argument goes in AL.
constexpr uint16_t function_ax(uint8_t function, uint8_t al = 0) { return static_cast<uint16_t>(function << 8 | al); }

}  // namespace korvanta
