// The installer's main sequence: start-up, the restart point, the source
// set's verification, the target drive, the introduction page, the
// installation folder and the copies, and the end screen every run ends on.
#pragma once

#include <cstdint>

#include "installer/installer.h"

namespace korvanta {

// The memory the installer needs to start: its code, data and buffers.
inline constexpr uint32_t kInstallerProgramBytes = 48 * 1024;

// Runs the installer on `console` until it ends; returns the exit status
// (0 on every path). `starter_bytes` is the size of KORVANTA.EXE as
// delivered; `run_command` the door to the command interpreter (the
// console's own when empty).
int run_installer(Console& console, uint32_t starter_bytes, CommandRun run_command = {});

}  // namespace korvanta
