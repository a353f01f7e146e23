// The installer's one error trap: by the error number and the label of the
// failing step it shows a message and ends, asks a question and resumes
// the sequence (at copy step 1, at the failed copy step, or at the restart
// point), or silently starts over at the restart point.
#pragma once

#include "installer/installer.h"

namespace korvanta {

// An error the trap does not name restarts the installation at most this
// often before a key wait has begun; the next one ends it.
inline constexpr int kMostRestartsWithoutKeyWait = 3;

// The trap's body; armed once by the main sequence. Never returns: it
// resumes the sequence or ends the program.
[[noreturn]] void installer_error_trap(Installer& installer);

}  // namespace korvanta
