#include "installer/machine_routines.h"

#include "console/dos_vector_calls.h"
#include "platform/function_numbers.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint16_t kEquipmentDisketteBit = 0x0001;
constexpr uint8_t kInvalidDriveByte = 0xFF;

// A register cell as the unsigned 16-bit value DOS returned.
uint16_t word_in(Console& console, int cell) { return static_cast<uint16_t>(console.interrupts.get_register(cell)); }

// DOS function `function` with AL 0 and DX `dx`.
void call_dos(Console& console, uint8_t function, uint16_t dx) {
  console.interrupts.set_register(kCellAx, function_ax(function));
  console.interrupts.set_register(kCellDx, dx);
  console.interrupts.call_interrupt(kVectorDos);
}

}  // namespace

void suppress_break_keys(Console& console, InstallerState& state) {
  // The handler's byte stays the program's until it ends, so the vectors
  // never lead into memory another program may have taken.
  const uint16_t handler_offset = console.data.program_data_offset(1);
  console.data.write_byte(handler_offset, kOpcodeIret);
  const Machine::FarPointer handler{console.data.segment(), handler_offset};

  state.saved_ctrl_c = get_vector_through_dos(console.interrupts, kVectorCtrlC);
  state.saved_ctrl_break = get_vector_through_dos(console.interrupts, kVectorCtrlBreak);
  set_vector_through_dos(console.interrupts, kVectorCtrlC, handler);
  set_vector_through_dos(console.interrupts, kVectorCtrlBreak, handler);
}

void restore_break_keys(Console& console, const InstallerState& state) {
  set_vector_through_dos(console.interrupts, kVectorCtrlC, state.saved_ctrl_c);
  set_vector_through_dos(console.interrupts, kVectorCtrlBreak, state.saved_ctrl_break);
}

bool diskette_drive_present(Console& console) {
  console.interrupts.call_interrupt(kVectorEquipment);
  return (word_in(console, kCellAx) & kEquipmentDisketteBit) != 0;
}

void query_source_drive(Console& console, InstallerState& state) {
  call_dos(console, dos_function::kAllocationInfo, 0);
  state.invalid_source_drive = (word_in(console, kCellAx) & 0xFF) == kInvalidDriveByte;
}

FreeSpace query_free_space(Console& console, int32_t drive_number) {
  call_dos(console, dos_function::kFreeSpace, static_cast<uint16_t>(drive_number));
  const uint32_t sectors_per_cluster = word_in(console, kCellAx);
  const uint32_t available_clusters = word_in(console, kCellBx);
  const uint32_t bytes_per_sector = word_in(console, kCellCx);
  // The product of three 16-bit values is exact in a double.
  const double free_bytes = static_cast<double>(available_clusters) * sectors_per_cluster * bytes_per_sector;
  return {sectors_per_cluster, free_bytes};
}

void flush_type_ahead(Console& console) {
  // AL 0: no input function after the flush.
  console.interrupts.set_register(kCellAx, function_ax(dos_function::kFlushKeyboard));
  console.interrupts.call_interrupt(kVectorDos);
}

bool ctrl_or_alt_held(Console& console) {
  console.interrupts.set_register(kCellAx, function_ax(keyboard_function::kShiftFlags));
  console.interrupts.call_interrupt(kVectorKeyboard);
  return (word_in(console, kCellAx) & (kShiftCtrl | kShiftAlt)) != 0;
}

void select_current_drive(Console& console, int32_t drive) {
  call_dos(console, dos_function::kSelectDrive, static_cast<uint16_t>(drive));
}

void play_signal_tune(Console& console) { console.sound.play_tune(kSignalTune); }

}  // namespace korvanta
