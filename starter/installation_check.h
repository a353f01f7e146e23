// Step 5 of the starter: ten installed files, one after the other, by exact
// size and, for six of them, by a short text at a fixed place. The first
// file that is missing or differs stops the starter.
#pragma once

#include <string>

#include "console/files.h"

namespace korvanta {

// The starter's only file number.
inline constexpr int kStarterFileNumber = 1;

// Checks the manifest's starter rows in their order, in the current folder.
// Sets `current_file` to each file's name before touching it. A missing file
// raises 53, a wrong size or content 103 (with the file still open when the
// content differs), any other failure the platform's number.
void check_installation(DosFiles& files, std::string& current_file);

}  // namespace korvanta
