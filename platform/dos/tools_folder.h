// Drive Z:, the read-only tools drive, holds the kit's command interpreter
// (Z:\COMMAND.COM is the host program `korvanta-command`). A program finds it beside
// itself first (build/bin, or an installation's bin folder), then in the bin
// folder of the prefix the kit was built for; never in a build tree.
#pragma once

#include <string>
#include <string_view>

namespace korvanta {

class Machine;

// The host name of the interpreter in the tools folder.
inline constexpr std::string_view kInterpreterHostName = "korvanta-command";

// The bin folder of the prefix the kit was built to be installed into.
std::string_view installed_bin_folder();

// The folder the running program's executable lies in ("/" at the top);
// empty when the host does not say.
std::string program_folder();

// The folder drive Z: maps: `program_folder` when it holds the interpreter,
// else `installed_folder` when that does, else `program_folder` (whose Z:
// then lacks COMMAND.COM). `found` says whether either held it.
std::string choose_tools_folder(const std::string& program_folder, std::string_view installed_folder, bool& found);

// For the session's first program, once the drive map is made: when COMSPEC
// names the kit's interpreter and drive Z: lacks it, takes COMSPEC out of
// DOS's environment, so that running a command fails as with no COMSPEC, and
// returns the one line that says what is missing and where it was looked
// for; otherwise returns an empty string.
std::string check_interpreter(Machine& machine);

}  // namespace korvanta
