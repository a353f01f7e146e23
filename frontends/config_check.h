// Checks korvanta.conf against the settings the kit knows: sections
// [drive_a] to [drive_z] with the keys folder, free, format and fault. An
// unknown section or key, or a value its key cannot take, is one line with
// the file, the line number and the valid choices, and the setting is
// dropped, so the drive keeps its default for it.
#pragma once

#include <string>
#include <vector>

#include "frontends/config_file.h"

namespace korvanta {

// Drops every setting that is unknown or bad from `config` and returns one
// line for each (for each unknown section, one line for the section).
std::vector<std::string> check_config(ConfigFile& config);

}  // namespace korvanta
