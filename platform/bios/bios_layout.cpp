/*
 * Builds the memory a program finds at start-up: interrupt vectors, BIOS data area, blank text
 * screen and the first free segment. Each vector first gets a shared do-nothing return, then the
 * provided services replace theirs. The machine's settings decide the equipment word, the mouse
 * vector and whether monochrome or colour values are used.
 */
#include "platform/bios/bios_layout.h"

namespace korvanta {
namespace {

// First bytes of a handler that does some work before it returns: PUSH AX,
// PUSH BX. Only their value matters: it is not the return-from-interrupt.
constexpr uint8_t kHandlerPrologue[] = {0x50, 0x53};

void place_handler(Machine& machine, Machine::FarPointer entry) {
  uint32_t address = Machine::linear(entry.segment, entry.offset);
  machine.write8(address, kHandlerPrologue[0]);
  machine.write8(address + 1, kHandlerPrologue[1]);
}

// Bits 6-7 hold the drive count less one, so zero drives and one drive look alike there; only bit
// 0 tells them apart.
uint16_t equipment_word(const MachineSettings& settings) {
  uint16_t word = 0;
  if (settings.floppy_drives > 0) {
    word |= 0x0001;
    // Two drives give (2 - 1) << 6 = 40h, with bit 0 41h; a colour adapter without coprocessor
    // makes it 61h.
    word = static_cast<uint16_t>(word | ((settings.floppy_drives - 1) & 0x3) << 6);
  }
  if (settings.coprocessor) word |= 0x0002;
  // Initial video mode: 11b monochrome, 10b 80x25 colour.
  word = static_cast<uint16_t>(word | (adapter_is_monochrome(settings.adapter) ? 0x30 : 0x20));
  return word;
}

}  // namespace

void install_bios(Machine& machine) {
  const MachineSettings& settings = machine.settings();

  machine.write8(Machine::linear(kBiosDummyIret.segment, kBiosDummyIret.offset), kOpcodeIret);
  // Must run before the services are entered below, or it would overwrite their vectors.
  for (int number = 0; number < 256; ++number) {
    machine.set_vector(static_cast<uint8_t>(number), kBiosDummyIret);
  }
  struct Service {
    uint8_t vector;
    Machine::FarPointer entry;
  };
  const Service services[] = {
      {kVectorPrintScreen, kBiosPrintScreen},    {kVectorTimer, kBiosTimer},
      {kVectorKeyboardIrq, kBiosKeyboardIrq},    {kVectorVideo, kBiosVideo},
      {kVectorEquipment, kBiosEquipment},        {kVectorKeyboard, kBiosKeyboard},
      {kVectorTimeOfDay, kBiosTimeOfDay},        {kVectorDos, kDosServices},
      {kVectorCtrlBreak, kDosCtrlBreak},         {kVectorCtrlC, kDosCtrlC},
      {kVectorCriticalError, kDosCriticalError},
  };
  for (const Service& service : services) {
    place_handler(machine, service.entry);
    machine.set_vector(service.vector, service.entry);
  }
  // Without the driver the vector keeps pointing at the bare IRET, so a call returns at once.
  if (settings.mouse_driver) {
    place_handler(machine, kMouseDriver);
    machine.set_vector(kVectorMouse, kMouseDriver);
  }

  machine.set_bda16(kBdaEquipmentWord, equipment_word(settings));
  machine.set_bda16(kBdaMemoryKb, settings.memory_kb);
  // Head equal to tail means an empty keyboard buffer.
  machine.set_bda16(kBdaKeyboardHead, kBdaKeyboardBufferStart);
  machine.set_bda16(kBdaKeyboardTail, kBdaKeyboardBufferStart);
  machine.set_bda8(kBdaShiftFlags, 0);

  const bool mono = adapter_is_monochrome(settings.adapter);
  machine.set_bda8(kBdaVideoMode, mono ? kVideoModeTextMono : kVideoModeTextColour80);
  machine.set_bda16(kBdaVideoColumns, kTextColumns);
  machine.set_bda8(kBdaVideoRows, kTextRows - 1);
  machine.set_bda16(kBdaCursorPosition, 0);
  machine.set_bda16(kBdaCursorShape, mono ? 0x0B0C : 0x0607);

  uint32_t screen = Machine::linear(mono ? kSegmentTextMono : kSegmentTextColour, 0);
  for (int cell = 0; cell < kTextRows * kTextColumns; ++cell) {
    machine.write8(screen + 2 * cell, ' ');
    // Each cell is a character byte followed by its attribute; 07h is light grey on black.
    machine.write8(screen + 2 * cell + 1, 0x07);
  }

  ProgramArea& program = machine.state().program;
  program.next_free_segment = kFirstFreeSegment;
  program.program_segment = kFirstFreeSegment;
}

}  // namespace korvanta
