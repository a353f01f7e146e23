// Where the machine's settings come from: the configuration file (read by a
// frontend with an INI library and handed in as a lookup) and the
// environment. The environment wins.
#pragma once

#include "platform/machine/environment.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvanta {

// One value of the configuration file by section and key (both lower case,
// as "drive_c" and "free"); nullopt when the file does not set it.
using ConfigLookup = std::function<std::optional<std::string>(std::string_view section, std::string_view key)>;

// The kit's data folder, which holds the default drive C:: $KORVANTA_PREFIX,
// else $XDG_DATA_HOME/korvanta, else $HOME/.local/share/korvanta; empty when
// neither HOME nor the password database names a home folder.
std::string korvanta_prefix(const EnvironmentLookup& environment);

// The configuration file: $KORVANTA_PREFIX/korvanta.conf, else
// $XDG_CONFIG_HOME/korvanta/korvanta.conf, else
// $HOME/.config/korvanta/korvanta.conf; empty as above.
std::string config_file_path(const EnvironmentLookup& environment);

}  // namespace korvanta
