/*
 * Swaps a fixed table of interrupt vectors for handler addresses in the machine's low memory, and
 * runs in C++ what those handlers do when one is entered. The position in the table ties a vector
 * to its save slot, so taking over, giving back and looking up must all walk the same table. The
 * old vectors are read from machine memory each time, with no copy held here. A record is
 * meaningful only after the take-over has filled it.
 */
#include "platform/bios/runtime_vectors.h"

#include <array>

#include "platform/bios/interrupts.h"
#include "platform/dos/detail/dos_faults.h"

namespace korvanta {
namespace {

struct TakenVector {
  uint8_t vector;
  Machine::FarPointer handler;
};

// The order here is the layout of the saved records: moving a row makes the code read another
// vector's record.
constexpr std::array<TakenVector, 4> kTakenVectors = {{
    {kVectorDivideError, kRuntimeDivideError},
    {kVectorKeyboardIrq, kRuntimeKeyboardIrq},
    {kVectorCoprocessor, kRuntimeCoprocessorError},
    {kVectorCriticalError, kRuntimeCriticalError},
}};

// The first bytes of each handler: PUSH AX, PUSH BX. A program that peeks
// at a vector sees code there, not a bare return.
constexpr uint8_t kHandlerPrologue[] = {0x50, 0x53};

// Bit 7 of AH tells the critical-error handler that the error was not on a
// disk, so AL names no drive.
constexpr uint8_t kCriticalNotDisk = 0x80;

uint32_t address_of(Machine::FarPointer pointer) { return Machine::linear(pointer.segment, pointer.offset); }

// Compares linear addresses, since several segment and offset pairs name one byte: 0070:0480 and
// 0000:0B80 are both 00B80h.
bool same_place(Machine::FarPointer a, Machine::FarPointer b) { return address_of(a) == address_of(b); }

// A far pointer takes four bytes, so index 2 lies 8 bytes after the first record.
uint32_t record_address(size_t index) { return address_of(kRuntimeSavedVectors) + static_cast<uint32_t>(4 * index); }

Machine::FarPointer read_record(const Machine& machine, size_t index) {
  return {machine.read16(record_address(index) + 2), machine.read16(record_address(index))};
}

void write_record(Machine& machine, size_t index, Machine::FarPointer pointer) {
  machine.write16(record_address(index), pointer.offset);
  machine.write16(record_address(index) + 2, pointer.segment);
}

}  // namespace

void take_over_runtime_vectors(Machine& machine) {
  for (size_t i = 0; i < kTakenVectors.size(); ++i) {
    const TakenVector& taken = kTakenVectors[i];
    const uint32_t code = address_of(taken.handler);
    machine.write8(code, kHandlerPrologue[0]);
    machine.write8(code + 1, kHandlerPrologue[1]);
    const Machine::FarPointer current = machine.vector(taken.vector);
    // Recording the handler as its own predecessor would lose the real old vector, and giving back
    // would then change nothing. The prologue bytes above are written again even in this case.
    if (same_place(current, taken.handler)) continue;
    // Saved before the vector is switched, so a vector that leads to the handler has its record in
    // place.
    write_record(machine, i, current);
    machine.set_vector(taken.vector, taken.handler);
  }
}

void give_back_runtime_vectors(Machine& machine, bool keep_critical_error_handler) {
  for (size_t i = 0; i < kTakenVectors.size(); ++i) {
    const TakenVector& taken = kTakenVectors[i];
    if (keep_critical_error_handler && taken.vector == kVectorCriticalError) continue;
    // Also makes a second call harmless: once a vector has been restored to another place, it no
    // longer matches and is left alone.
    if (!same_place(machine.vector(taken.vector), taken.handler)) continue;
    machine.set_vector(taken.vector, read_record(machine, i));
  }
}

Machine::FarPointer recorded_runtime_vector(const Machine& machine, uint8_t vector) {
  for (size_t i = 0; i < kTakenVectors.size(); ++i) {
    if (kTakenVectors[i].vector == vector) return read_record(machine, i);
  }
  return machine.vector(vector);
}

bool is_runtime_handler(Machine::FarPointer entry) {
  for (const TakenVector& taken : kTakenVectors) {
    if (same_place(entry, taken.handler)) return true;
  }
  return false;
}

void run_runtime_handler(Machine& machine, Machine::FarPointer entry, Registers& registers) {
  if (same_place(entry, kRuntimeCriticalError)) {
    // With AH = 00h and AL = 2 the error is put down to drive 2; with AH = 80h the drive is
    // recorded as 0, whatever AL holds.
    const uint8_t drive = (registers.ah() & kCriticalNotDisk) == 0 ? registers.al() : 0;
    detail::record_critical(machine.state().dos, drive, static_cast<uint8_t>(registers.di));
    registers.set_al(0);
    return;
  }
  if (same_place(entry, kRuntimeKeyboardIrq)) {
    // The lookup reads the record rather than the live vector, which may point at this very
    // handler.
    const Machine::FarPointer old = recorded_runtime_vector(machine, kVectorKeyboardIrq);
    // Passing on to itself would never end.
    if (!is_runtime_handler(old)) call_handler(machine, old, registers);
  }
}

}  // namespace korvanta
