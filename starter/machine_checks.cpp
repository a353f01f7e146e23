#include "starter/machine_checks.h"

#include "console/error.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint16_t kDosGetVector = 0x3500;
constexpr uint16_t kDosSetVector = 0x2500;
constexpr uint16_t kVideoDisplayCombination = 0x1A00;
constexpr uint8_t kDisplayCombinationAnswer = 0x1A;

// The vector through DOS function 35h: ES:BX, each as the signed 16-bit
// value the register cell reads.
struct SavedVector {
  int16_t segment;
  int16_t offset;
};

SavedVector get_vector_through_dos(InterruptCalls& calls, uint8_t number) {
  calls.set_register(kCellAx, kDosGetVector | number);
  calls.call_interrupt(kVectorDos);
  return {calls.get_register(kCellEs), calls.get_register(kCellBx)};
}

}  // namespace

void set_vector_through_dos(InterruptCalls& calls, uint8_t number, uint16_t segment, uint16_t offset) {
  calls.set_register(kCellAx, kDosSetVector | number);
  calls.set_register(kCellDs, segment);
  calls.set_register(kCellDx, offset);
  calls.call_interrupt(kVectorDos);
}

Machine::FarPointer replace_break_keys(InterruptCalls& calls, ProgramData& data, StarterState& state) {
  // The handler stays in the program's data for as long as a vector leads
  // to it, the main module's run included.
  const uint16_t handler_offset = data.program_data_offset(1);
  data.write_byte(handler_offset, kOpcodeIret);

  HandOverBlock& block = state.block;
  const SavedVector ctrl_c = get_vector_through_dos(calls, kVectorCtrlC);
  block.oldCtrlCSegment = ctrl_c.segment;
  block.oldCtrlCOffset = ctrl_c.offset;
  const SavedVector ctrl_break = get_vector_through_dos(calls, kVectorCtrlBreak);
  block.oldCtrlBreakSegment = ctrl_break.segment;
  block.oldCtrlBreakOffset = ctrl_break.offset;
  const SavedVector print_screen = get_vector_through_dos(calls, kVectorPrintScreen);
  block.oldPrintScreenSegment = print_screen.segment;
  block.oldPrintScreenOffset = print_screen.offset;
  const SavedVector mouse = get_vector_through_dos(calls, kVectorMouse);

  for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak, kVectorPrintScreen}) {
    set_vector_through_dos(calls, vector, data.segment(), handler_offset);
  }
  state.keys_replaced = true;
  return {static_cast<uint16_t>(mouse.segment), static_cast<uint16_t>(mouse.offset)};
}

void check_mouse_driver(InterruptCalls& calls, Machine::FarPointer mouse_vector) {
  calls.set_peek_segment(mouse_vector.segment);
  const uint8_t first_byte = calls.peek_byte(mouse_vector.offset);
  calls.set_peek_segment(std::nullopt);
  if (first_byte == kOpcodeIret) raise_error(error::kNoMouseDriver);
}

void check_vga_adapter(InterruptCalls& calls) {
  calls.set_register(kCellAx, kVideoDisplayCombination);
  calls.call_interrupt(kVectorVideo);
  const auto status = static_cast<uint8_t>(calls.get_register(kCellAx) & 0xFF);
  if (status != kDisplayCombinationAnswer) raise_error(error::kNoVgaAdapter);
}

void run_machine_checks(InterruptCalls& calls, ProgramData& data, StarterState& state) {
  const Machine::FarPointer mouse_vector = replace_break_keys(calls, data, state);
  check_mouse_driver(calls, mouse_vector);
  if (!state.skipVgaCheck) check_vga_adapter(calls);
}

}  // namespace korvanta
