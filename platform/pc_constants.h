// The PC's fixed numbers, each named once: interrupt vectors, ports, BIOS data
// area offsets, memory segments, scan codes and clock rates.
#pragma once

#include <cstdint>

namespace korvanta {

// Clocks. Every timer of the machine divides the one PIT input clock.
inline constexpr uint64_t kPitHz = 1193182;
inline constexpr uint64_t kPitTicksPerBiosTick = 65536;  // 18.2065 Hz system tick
inline constexpr uint64_t kPitTicksPerSoundTick = 2048;  // 582.6 Hz sound clock
inline constexpr double kBiosTicksPerSecond = 18.20648193359375;

// Interrupt vectors.
inline constexpr uint8_t kVectorDivideError = 0x00;
inline constexpr uint8_t kVectorPrintScreen = 0x05;
inline constexpr uint8_t kVectorTimer = 0x08;
inline constexpr uint8_t kVectorKeyboardIrq = 0x09;
inline constexpr uint8_t kVectorVideo = 0x10;
inline constexpr uint8_t kVectorEquipment = 0x11;
inline constexpr uint8_t kVectorKeyboard = 0x16;
inline constexpr uint8_t kVectorTimeOfDay = 0x1A;
inline constexpr uint8_t kVectorCtrlBreak = 0x1B;
inline constexpr uint8_t kVectorUserTimer = 0x1C;
inline constexpr uint8_t kVectorDos = 0x21;
inline constexpr uint8_t kVectorCtrlC = 0x23;
inline constexpr uint8_t kVectorCriticalError = 0x24;
inline constexpr uint8_t kVectorMouse = 0x33;
inline constexpr uint8_t kVectorCoprocessor = 0x75;

inline constexpr uint8_t kOpcodeIret = 0xCF;

// Memory map (linear addresses and segments).
inline constexpr uint32_t kMemoryBytes = 0x100000;
inline constexpr uint32_t kBiosDataArray = 0x400;
inline constexpr uint16_t kSegmentTextColour = 0xB800;
inline constexpr uint16_t kSegmentTextMono = 0xB000;
inline constexpr uint16_t kSegmentGraphics = 0xA000;
inline constexpr uint16_t kSegmentBios = 0xF000;

// BIOS data area, as offsets from 0040:0000.
inline constexpr uint16_t kBdaEquipmentWord = 0x10;
inline constexpr uint16_t kBdaMemoryKb = 0x13;
inline constexpr uint16_t kBdaShiftFlags = 0x17;
inline constexpr uint16_t kBdaKeyboardHead = 0x1A;
inline constexpr uint16_t kBdaKeyboardTail = 0x1C;
inline constexpr uint16_t kBdaKeyboardBufferStart = 0x1E;
inline constexpr uint16_t kBdaKeyboardBufferEnd = 0x3E;
inline constexpr uint16_t kBdaVideoMode = 0x49;
inline constexpr uint16_t kBdaVideoColumns = 0x4A;
inline constexpr uint16_t kBdaCursorPosition = 0x50;  // page 0: column, row (0-based)
inline constexpr uint16_t kBdaCursorShape = 0x60;     // end line, start line
inline constexpr uint16_t kBdaTickCount = 0x6C;
inline constexpr uint16_t kBdaTickRollover = 0x70;
inline constexpr uint16_t kBdaVideoRows = 0x84;  // rows minus one

// Shift flag bits at 0040:0017.
inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;

// BIOS video modes.
inline constexpr uint8_t kVideoModeText40 = 0x01;
inline constexpr uint8_t kVideoModeTextGrey80 = 0x02;
inline constexpr uint8_t kVideoModeTextColour80 = 0x03;
inline constexpr uint8_t kVideoModeTextMono = 0x07;
inline constexpr uint8_t kVideoModeVga640x480 = 0x12;

// VGA ports.
inline constexpr uint16_t kPortSequencerIndex = 0x3C4;
inline constexpr uint16_t kPortSequencerData = 0x3C5;
inline constexpr uint16_t kPortDacReadIndex = 0x3C7;
inline constexpr uint16_t kPortDacWriteIndex = 0x3C8;
inline constexpr uint16_t kPortDacData = 0x3C9;
inline constexpr uint8_t kSequencerMapMask = 0x02;
// The map mask's bits that enable planes 0-3.
inline constexpr uint8_t kMapMaskPlanes = 0x0F;

// Text screen geometry.
inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 80;

// Graphics geometry of mode 12h.
inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;
inline constexpr int kPlaneBytes = 65536;
inline constexpr int kPlaneCount = 4;

// Scan codes of the keys the programs see (set 1, as the BIOS reports them).
inline constexpr uint8_t kScanEscape = 1;
inline constexpr uint8_t kScanBackspace = 14;
inline constexpr uint8_t kScanTab = 15;
inline constexpr uint8_t kScanEnter = 28;
inline constexpr uint8_t kScanSpace = 57;
inline constexpr uint8_t kScanF1 = 59;
inline constexpr uint8_t kScanF10 = 68;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanCtrlBreak = 0;  // the BIOS stores Ctrl-Break as 0000h

}  // namespace korvanta
