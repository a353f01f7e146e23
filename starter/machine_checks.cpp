/*
 * Takes over three break keys, then tests for a mouse driver and a VGA adapter, raising an error
 * when a test fails. The old vectors go into the state's block, from which the error screen can
 * restore them. The mouse vector is passed straight from the first step to the second.
 */
#include "starter/machine_checks.h"

#include "console/dos_vector_calls.h"
#include "console/error.h"
#include "platform/function_numbers.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

constexpr uint16_t kVideoDisplayCombination = function_ax(video_function::kDisplayCombination);

}  // namespace

Machine::FarPointer replace_break_keys(InterruptCalls& calls, ProgramData& data, StarterState& state) {
  // The handler stays in the program's data for as long as a vector leads
  // to it, the main module's run included.
  const uint16_t handler_offset = data.program_data_offset(1);
  // The IRET opcode has to be in place before a vector points here, or a key pressed in between
  // would run whatever byte was there.
  data.write_byte(handler_offset, kOpcodeIret);

  // All old vectors are read before the first is replaced. A second call would save the do-nothing
  // handler as the old one and lose the real vectors.
  HandOverBlock& block = state.block;
  const Machine::FarPointer ctrl_c = get_vector_through_dos(calls, kVectorCtrlC);
  block.oldCtrlCSegment = sign_extended(ctrl_c.segment);
  block.oldCtrlCOffset = sign_extended(ctrl_c.offset);
  const Machine::FarPointer ctrl_break = get_vector_through_dos(calls, kVectorCtrlBreak);
  block.oldCtrlBreakSegment = sign_extended(ctrl_break.segment);
  block.oldCtrlBreakOffset = sign_extended(ctrl_break.offset);
  const Machine::FarPointer print_screen = get_vector_through_dos(calls, kVectorPrintScreen);
  block.oldPrintScreenSegment = sign_extended(print_screen.segment);
  block.oldPrintScreenOffset = sign_extended(print_screen.offset);
  const Machine::FarPointer mouse = get_vector_through_dos(calls, kVectorMouse);

  for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak, kVectorPrintScreen}) {
    set_vector_through_dos(calls, vector, {data.segment(), handler_offset});
  }
  // Set only after all three vectors are changed, as it tells the error screen that the block
  // holds vectors to put back.
  state.keys_replaced = true;
  return mouse;
}

void check_mouse_driver(InterruptCalls& calls, Machine::FarPointer mouse_vector) {
  calls.set_peek_segment(mouse_vector.segment);
  const uint8_t first_byte = calls.peek_byte(mouse_vector.offset);
  // The peek segment is reset before the error can be raised, so the mouse driver's segment does
  // not stay set on either path.
  calls.set_peek_segment(std::nullopt);
  if (first_byte == kOpcodeIret) raise_error(error::kNoMouseDriver);
}

void check_vga_adapter(InterruptCalls& calls) {
  calls.set_register(kCellAx, kVideoDisplayCombination);
  calls.call_interrupt(kVectorVideo);
  // The answer is in AL, the low byte of AX; AH is masked off.
  const auto status = static_cast<uint8_t>(calls.get_register(kCellAx) & 0xFF);
  if (status != video_function::kDisplayCombinationAnswer) raise_error(error::kNoVgaAdapter);
}

void run_machine_checks(InterruptCalls& calls, ProgramData& data, StarterState& state) {
  // Comes first so that an error from either check below finds the old vectors saved and the flag
  // set.
  const Machine::FarPointer mouse_vector = replace_break_keys(calls, data, state);
  check_mouse_driver(calls, mouse_vector);
  if (!state.skipVgaCheck) check_vga_adapter(calls);
}

}  // namespace korvanta
