/*
 * Reads and sets interrupt vectors by loading the register cells and then calling the DOS
 * interrupt, so both functions overwrite cells that the program may still be using.
 */
#include "console/dos_vector_calls.h"

#include "platform/function_numbers.h"
#include "platform/pc_constants.h"

namespace korvanta {
namespace {

// Keeps only 16 bits of the cell, the width of a segment or offset.
uint16_t word_in(const InterruptCalls& calls, int cell) { return static_cast<uint16_t>(calls.get_register(cell)); }

}  // namespace

Machine::FarPointer get_vector_through_dos(InterruptCalls& calls, uint8_t number) {
  calls.set_register(kCellAx, function_ax(dos_function::kGetVector, number));
  calls.call_interrupt(kVectorDos);
  return {word_in(calls, kCellEs), word_in(calls, kCellBx)};
}

void set_vector_through_dos(InterruptCalls& calls, uint8_t number, Machine::FarPointer handler) {
  calls.set_register(kCellAx, function_ax(dos_function::kSetVector, number));
  calls.set_register(kCellDs, handler.segment);
  calls.set_register(kCellDx, handler.offset);
  calls.call_interrupt(kVectorDos);
}

}  // namespace korvanta
