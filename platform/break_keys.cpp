/*
 * Decides whether a pending break key ends the program. deliver_pending_break looks at the handler
 * the program has installed, and end_program_for_break runs the process-wide ending and then
 * unwinds by exception.
 */
#include "platform/break_keys.h"

#include <utility>

#include "platform/bios_layout.h"
#include "platform/interrupts.h"
#include "platform/keyboard.h"
#include "platform/session_end.h"

namespace korvanta {
namespace {

BreakEnding& break_ending() {
  static BreakEnding ending;
  return ending;
}

bool leads_to(const Machine& machine, uint8_t vector, Machine::FarPointer entry) {
  const Machine::FarPointer current = machine.vector(vector);
  // Linear addresses are compared because different pairs can name one byte: 0040:0000 and
  // 0000:0400 are both 400h.
  return Machine::linear(current.segment, current.offset) == Machine::linear(entry.segment, entry.offset);
}

}  // namespace

void set_break_ending(BreakEnding ending) { break_ending() = std::move(ending); }

void end_program_for_break() {
  // A copy: the ending may replace the one that is set.
  const BreakEnding ending = break_ending();
  if (ending) ending();
  // Thrown even when the ending returns normally, so control never comes back to the caller.
  throw SessionEnded{0, ""};
}

void deliver_pending_break(Machine& machine) {
  uint8_t vector = Keyboard(machine).take_break();
  if (vector == 0 || !break_ending()) return;
  if (vector == kVectorCtrlBreak && leads_to(machine, vector, kDosCtrlBreak)) vector = kVectorCtrlC;
  if (handler_kind(machine, vector) == HandlerKind::return_at_once) return;
  end_program_for_break();
}

}  // namespace korvanta
