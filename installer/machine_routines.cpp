#include "installer/machine_routines.h"

#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint16_t kDosFlushKeyboard = 0x0C00;   // AL 0: no input function
constexpr uint16_t kDosSelectDrive = 0x0E00;
constexpr uint16_t kDosAllocationInfo = 0x1C00;
constexpr uint16_t kDosSetVector = 0x2500;
constexpr uint16_t kDosGetVector = 0x3500;
constexpr uint16_t kDosFreeSpace = 0x3600;
constexpr uint16_t kKeyboardShiftFlags = 0x0200;
constexpr uint16_t kEquipmentDisketteBit = 0x0001;
constexpr uint8_t kInvalidDriveByte = 0xFF;

// A register cell as the unsigned 16-bit value DOS returned.
uint16_t word_in(Console& console, int cell) { return static_cast<uint16_t>(console.interrupts.get_register(cell)); }

void call_dos(Console& console, uint16_t ax, uint16_t dx) {
  console.interrupts.set_register(kCellAx, ax);
  console.interrupts.set_register(kCellDx, dx);
  console.interrupts.call_interrupt(kVectorDos);
}

Machine::FarPointer get_vector(Console& console, uint8_t number) {
  console.interrupts.set_register(kCellAx, kDosGetVector | number);
  console.interrupts.call_interrupt(kVectorDos);
  return {word_in(console, kCellEs), word_in(console, kCellBx)};
}

void set_vector(Console& console, uint8_t number, Machine::FarPointer handler) {
  console.interrupts.set_register(kCellAx, kDosSetVector | number);
  console.interrupts.set_register(kCellDs, handler.segment);
  console.interrupts.set_register(kCellDx, handler.offset);
  console.interrupts.call_interrupt(kVectorDos);
}

}  // namespace

void suppress_break_keys(Console& console, InstallerState& state) {
  // The handler's byte stays the program's until it ends, so the vectors
  // never lead into memory another program may have taken.
  const uint16_t handler_offset = console.data.program_data_offset(1);
  console.data.write_byte(handler_offset, kOpcodeIret);
  const Machine::FarPointer handler{console.data.segment(), handler_offset};

  state.saved_ctrl_c = get_vector(console, kVectorCtrlC);
  state.saved_ctrl_break = get_vector(console, kVectorCtrlBreak);
  set_vector(console, kVectorCtrlC, handler);
  set_vector(console, kVectorCtrlBreak, handler);
}

void restore_break_keys(Console& console, const InstallerState& state) {
  set_vector(console, kVectorCtrlC, state.saved_ctrl_c);
  set_vector(console, kVectorCtrlBreak, state.saved_ctrl_break);
}

bool diskette_drive_present(Console& console) {
  console.interrupts.call_interrupt(kVectorEquipment);
  return (word_in(console, kCellAx) & kEquipmentDisketteBit) != 0;
}

void query_source_drive(Console& console, InstallerState& state) {
  call_dos(console, kDosAllocationInfo, 0);
  state.invalid_source_drive = (word_in(console, kCellAx) & 0xFF) == kInvalidDriveByte;
}

FreeSpace query_free_space(Console& console, int32_t drive_number) {
  call_dos(console, kDosFreeSpace, static_cast<uint16_t>(drive_number));
  const uint32_t sectors_per_cluster = word_in(console, kCellAx);
  const uint32_t available_clusters = word_in(console, kCellBx);
  const uint32_t bytes_per_sector = word_in(console, kCellCx);
  // The product of three 16-bit values is exact in a double.
  const double free_bytes = static_cast<double>(available_clusters) * sectors_per_cluster * bytes_per_sector;
  return {sectors_per_cluster, free_bytes};
}

void flush_type_ahead(Console& console) {
  console.interrupts.set_register(kCellAx, kDosFlushKeyboard);
  console.interrupts.call_interrupt(kVectorDos);
}

bool ctrl_or_alt_held(Console& console) {
  console.interrupts.set_register(kCellAx, kKeyboardShiftFlags);
  console.interrupts.call_interrupt(kVectorKeyboard);
  return (word_in(console, kCellAx) & (kShiftCtrl | kShiftAlt)) != 0;
}

void select_current_drive(Console& console, int32_t drive) {
  call_dos(console, kDosSelectDrive, static_cast<uint16_t>(drive));
}

void play_signal_tune(Console& console) { console.sound.play_tune(kSignalTune); }

}  // namespace korvanta
