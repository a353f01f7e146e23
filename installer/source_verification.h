// The source set's verification: all seventeen files of the manifest, in
// its order, by exact size and, for ten of them, a short text at a fixed
// place; then the source drive's mark from start-up.
#pragma once

#include "installer/installer.h"

namespace korvanta {

// Returns when every file passed and the source drive is valid. A missing
// file raises DOS's file-not-found error (53), a wrong size or content
// 103, with the current file name set to the file; an invalid source drive
// ends the installation with its message. Writes nothing while it passes.
void verify_source_set(Installer& installer);

}  // namespace korvanta
