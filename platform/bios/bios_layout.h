// Where the emulated BIOS, DOS and mouse driver keep their entry points, and
// the power-on state of the vector table and the BIOS data area.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace korvanta {

// Entry points of the platform's own services. A vector that holds one of
// these reaches the platform's code; the bytes there are what a program that
// peeks at the handler sees.
inline constexpr Machine::FarPointer kBiosDummyIret{kSegmentBios, 0xFF53};
inline constexpr Machine::FarPointer kBiosPrintScreen{kSegmentBios, 0xFF54};
inline constexpr Machine::FarPointer kBiosTimer{kSegmentBios, 0xFEA5};
inline constexpr Machine::FarPointer kBiosKeyboardIrq{kSegmentBios, 0xE987};
inline constexpr Machine::FarPointer kBiosVideo{kSegmentBios, 0xF065};
inline constexpr Machine::FarPointer kBiosEquipment{kSegmentBios, 0xF84D};
inline constexpr Machine::FarPointer kBiosKeyboard{kSegmentBios, 0xE82E};
inline constexpr Machine::FarPointer kBiosTimeOfDay{kSegmentBios, 0xFE6E};
inline constexpr Machine::FarPointer kDosServices{0x0070, 0x0400};
inline constexpr Machine::FarPointer kDosCtrlBreak{0x0070, 0x0420};
inline constexpr Machine::FarPointer kDosCtrlC{0x0070, 0x0440};
inline constexpr Machine::FarPointer kDosCriticalError{0x0070, 0x0460};
inline constexpr Machine::FarPointer kMouseDriver{0x0C80, 0x0010};

// The first free paragraph above DOS and its resident drivers.
inline constexpr uint16_t kFirstFreeSegment = 0x0D00;

// Fills the vector table, the handler bytes, the BIOS data area and the text
// screen as a PC looks right after DOS has booted into mode 3.
void install_bios(Machine& machine);

}  // namespace korvanta
