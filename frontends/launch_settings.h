// What the environment asks of a program's start: the frontend, the clock,
// the machine, and where the transcript dump and the speaker recording go.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine_settings.h"

namespace korvanta {

struct LaunchSettings {
  MachineSettings machine;           // with the frontend and clock chosen
  std::string dump_folder;           // KORVANTA_DUMP; empty: no dump
  std::string wav_path;              // KORVANTA_WAV; empty: no recording
  std::vector<std::string> notices;  // lines for stderr, such as a fallback
};

struct HostTerminal {
  bool stdin_is_terminal;
  bool stdout_is_terminal;
};

// Looks up one environment variable; null when it is not set.
using VariableLookup = std::function<const char*(const char* name)>;

// Reads KORVANTA_FRONTEND, KORVANTA_CLOCK, KORVANTA_MACHINE, KORVANTA_DUMP and
// KORVANTA_WAV (an empty value counts as unset). Returns an empty string on
// success, else one plain line that names the bad value.
std::string read_launch_settings(const VariableLookup& lookup, HostTerminal host, LaunchSettings& settings);

// True for a frontend this build can show.
bool frontend_available(FrontendKind kind);

}  // namespace korvanta
