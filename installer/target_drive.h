// The target drive: the question for the hard disk (C: to F:), the free
// space DOS reports for it, and the three ways the choice can fail: ESC,
// a drive DOS does not know, too little room.
#pragma once

#include "installer/installer.h"

namespace korvanta {

// The fewest free bytes the installation needs; exactly this many are enough.
inline constexpr double kNeededFreeBytes = 850000;

enum class DriveChoice {
  chosen,   // letter, drive number and free bytes set; the status row shows them
  restart,  // the drive was not found and the user asked to start again
};

// Asks for the drive and checks its room. ESC, ESC in the drive-not-found
// dialog and too little room end the installation.
DriveChoice choose_target_drive(Installer& installer);

}  // namespace korvanta
