// INT n on the emulated PC: looks up the vector and runs what it leads to.
// A vector that leads to one of the platform's own entry points runs the
// emulated BIOS, DOS, runtime or mouse service; one that leads to a
// return-from-interrupt byte returns at once; anything else is code this
// machine cannot run, and the call returns with the registers unchanged.
//
// What leads where is decided by the address, not by the interrupt number:
// a vector a program points at another service's entry runs that service.
#pragma once

#include <cstdint>

#include "platform/bios/registers.h"
#include "platform/machine/machine.h"

namespace korvanta {

void call_interrupt(Machine& machine, uint8_t number, Registers& registers);

// Runs what the code at `entry` does when an interrupt leads there.
void call_handler(Machine& machine, Machine::FarPointer entry, Registers& registers);

// What a vector leads to.
enum class HandlerKind : uint8_t { platform_service, return_at_once, foreign_code };
HandlerKind handler_kind(const Machine& machine, uint8_t number);
HandlerKind handler_kind_at(const Machine& machine, Machine::FarPointer entry);

}  // namespace korvanta
