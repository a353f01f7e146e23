#include "console/interrupt_calls.h"

#include "console/error.h"
#include "platform/bios/interrupts.h"
#include "platform/bios/registers.h"

namespace korvanta {
namespace {

constexpr int64_t kWordLeast = -32768;
constexpr int64_t kWordMost = 65535;
constexpr int64_t kInterruptMost = 255;

}  // namespace

// Signed and unsigned spellings of a word are both accepted: -1 and 65535 both give FFFFh.
uint16_t word_of(int64_t value) {
  if (value < kWordLeast || value > kWordMost) raise_error(error::kOutOfRange);
  return static_cast<uint16_t>(value & 0xFFFF);
}

void InterruptCalls::set_register(int number, int64_t value) {
  // Cell 0 is refused here though get_register reads it: the flags only come out of a call.
  if (number < kCellAx || number >= kRegisterCells) raise_error(error::kInvalidArgument);
  cells_[static_cast<size_t>(number)] = word_of(value);
}

int16_t InterruptCalls::get_register(int number) const {
  if (number < kCellFlags || number >= kRegisterCells) raise_error(error::kInvalidArgument);
  return static_cast<int16_t>(cells_[static_cast<size_t>(number)]);
}

void InterruptCalls::call_interrupt(int64_t number) {
  if (number < 0 || number > kInterruptMost) raise_error(error::kInvalidArgument);
  Registers registers;
  registers.ax = cells_[kCellAx];
  registers.bx = cells_[kCellBx];
  registers.cx = cells_[kCellCx];
  registers.dx = cells_[kCellDx];
  registers.si = cells_[kCellSi];
  registers.di = cells_[kCellDi];
  registers.bp = cells_[kCellBp];
  registers.ds = cells_[kCellDs];
  registers.es = cells_[kCellEs];
  // The qualified name is needed because the member of the same name hides the namespace's
  // function.
  korvanta::call_interrupt(machine_, static_cast<uint8_t>(number), registers);
  cells_[kCellFlags] = registers.flags;
  cells_[kCellAx] = registers.ax;
  cells_[kCellBx] = registers.bx;
  cells_[kCellCx] = registers.cx;
  cells_[kCellDx] = registers.dx;
  cells_[kCellSi] = registers.si;
  cells_[kCellDi] = registers.di;
  cells_[kCellBp] = registers.bp;
  cells_[kCellDs] = registers.ds;
  cells_[kCellEs] = registers.es;
}

void InterruptCalls::set_peek_segment(std::optional<int64_t> segment) {
  if (!segment) {
    peek_segment_.reset();
    return;
  }
  peek_segment_ = word_of(*segment);
}

uint8_t InterruptCalls::peek_byte(int64_t offset) const {
  const uint16_t at = word_of(offset);
  // Without a chosen segment, the program's own is looked up at each peek.
  const uint16_t segment = peek_segment_.value_or(machine_.state().program.program_segment);
  return machine_.read8(Machine::linear(segment, at));
}

}  // namespace korvanta
