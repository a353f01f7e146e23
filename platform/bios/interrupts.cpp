#include "platform/bios/interrupts.h"

#include "platform/bios/bios_layout.h"
#include "platform/bios/detail/interrupt_services.h"
#include "platform/bios/runtime_vectors.h"

namespace korvanta {
namespace {

using Service = void (*)(Machine&, Registers&);

struct EntryPoint {
  Machine::FarPointer entry;
  Service service;
};

constexpr EntryPoint kEntryPoints[] = {
    {kBiosPrintScreen, detail::print_screen_service},
    {kBiosTimer, detail::timer_service},
    {kBiosVideo, detail::video_service},
    {kBiosEquipment, detail::equipment_service},
    {kBiosKeyboard, detail::keyboard_service},
    {kBiosTimeOfDay, detail::time_of_day_service},
    {kDosServices, detail::dos_service},
    {kDosCtrlBreak, detail::dos_ctrl_break_service},
    {kDosCtrlC, detail::dos_ctrl_c_service},
    {kDosCriticalError, detail::dos_critical_error_service},
};

// The BIOS keyboard interrupt reads the keyboard's port; the emulated
// keyboard hands its keys to the buffer directly, so there is never a
// scan code waiting there.
constexpr Machine::FarPointer kQuietHandlers[] = {kBiosKeyboardIrq};

uint32_t address_of(Machine::FarPointer pointer) { return Machine::linear(pointer.segment, pointer.offset); }

bool same_place(Machine::FarPointer a, Machine::FarPointer b) { return address_of(a) == address_of(b); }

// Only a machine with a mouse driver has one at the driver's address.
bool mouse_driver_at(const Machine& machine, Machine::FarPointer entry) {
  return machine.settings().mouse_driver && same_place(entry, kMouseDriver);
}

Service service_at(const Machine& machine, Machine::FarPointer entry) {
  for (const EntryPoint& point : kEntryPoints) {
    if (same_place(entry, point.entry)) return point.service;
  }
  if (mouse_driver_at(machine, entry)) return detail::mouse_service;
  return nullptr;
}

bool quiet_handler_at(Machine::FarPointer entry) {
  for (const auto& quiet : kQuietHandlers) {
    if (same_place(entry, quiet)) return true;
  }
  return false;
}

}  // namespace

HandlerKind handler_kind_at(const Machine& machine, Machine::FarPointer entry) {
  if (service_at(machine, entry) != nullptr || is_runtime_handler(entry) || quiet_handler_at(entry)) {
    return HandlerKind::platform_service;
  }
  if (machine.read8(address_of(entry)) == kOpcodeIret) return HandlerKind::return_at_once;
  return HandlerKind::foreign_code;
}

HandlerKind handler_kind(const Machine& machine, uint8_t number) {
  return handler_kind_at(machine, machine.vector(number));
}

void call_handler(Machine& machine, Machine::FarPointer entry, Registers& registers) {
  if (Service service = service_at(machine, entry)) {
    service(machine, registers);
  } else if (is_runtime_handler(entry)) {
    run_runtime_handler(machine, entry, registers);
  }
  // A return-from-interrupt byte, the quiet handlers and code this machine
  // cannot run leave every register as it was.
}

void call_interrupt(Machine& machine, uint8_t number, Registers& registers) {
  call_handler(machine, machine.vector(number), registers);
}

}  // namespace korvanta
