/*
 * Settles a posted break by the handler its vector leads to: the break is dropped, or the program
 * ends through a thrown SessionEnded unless its own ending leaves first.
 */
#include "platform/bios/break_keys.h"

#include "platform/bios/bios_layout.h"
#include "platform/bios/interrupts.h"
#include "platform/bios/keyboard.h"
#include "platform/machine/process_context.h"
#include "platform/machine/session_end.h"

namespace korvanta {
namespace {

// The ending the program's context holds; none without a context.
const BreakEnding* break_ending(const Machine& machine) {
  const ProcessContext* context = machine.process_context();
  return context != nullptr && context->break_ending ? &context->break_ending : nullptr;
}

// Compares linear addresses, so 0070:0420 and 0072:0400, both B20h, count as the same entry.
bool leads_to(const Machine& machine, uint8_t vector, Machine::FarPointer entry) {
  const Machine::FarPointer current = machine.vector(vector);
  return Machine::linear(current.segment, current.offset) == Machine::linear(entry.segment, entry.offset);
}

}  // namespace

void end_program_for_break(Machine& machine) {
  // A copy: the ending may replace the one that is set.
  if (const BreakEnding* set = break_ending(machine)) {
    const BreakEnding ending = *set;
    ending();
  }
  // Also reached if the ending returns, which keeps the noreturn promise.
  throw SessionEnded{0, ""};
}

void deliver_pending_break(Machine& machine) {
  uint8_t vector = Keyboard(machine).take_break();
  // take_break has already cleared the mark, so a break dropped here does not come back at a later
  // poll.
  if (vector == 0 || break_ending(machine) == nullptr) return;
  // Must come before the next check, so that a return-at-once handler on 23h swallows Ctrl-Break
  // too.
  if (vector == kVectorCtrlBreak && leads_to(machine, vector, kDosCtrlBreak)) vector = kVectorCtrlC;
  if (handler_kind(machine, vector) == HandlerKind::return_at_once) return;
  end_program_for_break(machine);
}

}  // namespace korvanta
