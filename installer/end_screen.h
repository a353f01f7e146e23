// The end screen, through which every run of the installer ends: the
// bottom rows become a joint frame with a red band asking for a key, and
// after the key the break vectors are put back and the program ends.
#pragma once

#include "installer/installer.h"

namespace korvanta {

// Leaves the message row as it stands. Does not return: the program ends
// with exit code 0.
[[noreturn]] void show_end_screen(Installer& installer);

}  // namespace korvanta
