// The services behind the platform's entry points, as call_interrupt runs
// them. Internal to the interrupt dispatch.
#pragma once

#include <optional>

#include "platform/bios/keyboard.h"
#include "platform/bios/registers.h"
#include "platform/machine/machine.h"

namespace korvanta::detail {

void video_service(Machine& machine, Registers& registers);               // 10h
void equipment_service(Machine& machine, Registers& registers);           // 11h
void keyboard_service(Machine& machine, Registers& registers);            // 16h
void time_of_day_service(Machine& machine, Registers& registers);         // 1Ah
void print_screen_service(Machine& machine, Registers& registers);        // 05h
void timer_service(Machine& machine, Registers& registers);               // 08h
void dos_service(Machine& machine, Registers& registers);                 // 21h
void dos_ctrl_break_service(Machine& machine, Registers& registers);      // DOS's 1Bh
void dos_ctrl_c_service(Machine& machine, Registers& registers);          // DOS's 23h
void dos_critical_error_service(Machine& machine, Registers& registers);  // DOS's 24h
void mouse_service(Machine& machine, Registers& registers);               // 33h

// One look at the keyboard as a program's poll makes it: a pending break
// is delivered first; an empty buffer lets the frontend hand over a key
// (when it says none can ever come, the session ends with exit status 3),
// and a poll that still finds nothing lets time pass so a wait does not
// spin. `remove` takes the key out of the buffer.
std::optional<KeyStroke> poll_keystroke(Machine& machine, bool remove);
// Polls until a key comes and takes it.
KeyStroke wait_for_keystroke(Machine& machine);

}  // namespace korvanta::detail
