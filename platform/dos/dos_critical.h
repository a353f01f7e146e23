// DOS's critical errors (interrupt 24h) as the platform answers them: the
// handler says "ignore", the code is remembered here, and the call that met
// the device error fails with DOS code 83. The operations that look at the
// remembered code clear it before their call and read it afterwards;
// running a command clears it before the interpreter starts, so every
// critical error the interpreter meets is still there when it ends.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos/dos_state.h"

namespace korvanta {

// The critical code remembered since the last clear, if any.
std::optional<uint8_t> remembered_critical_error(const DosState& state);
void clear_critical_error(DosState& state);

}  // namespace korvanta
