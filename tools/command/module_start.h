// Program modules started from the interpreter's command line: recognised
// by their magic, refused as the hand-over refuses them, and run as a child
// process on this machine, as DOS's exec runs a host program.
#pragma once

#include "tools/command/program_start.h"

namespace korvanta {

// The module loader the interpreter program is given.
ModuleSupport program_module_support();

}  // namespace korvanta
