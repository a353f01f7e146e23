// The options a program answers for the host rather than for DOS: --help and
// --version, and only when one is the program's sole argument, and the
// installer's --from IMAGE, only as its two arguments. Every other command
// line, "--help" among other words included, goes to the program's DOS
// command line unchanged.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/machine/environment.h"

namespace korvanta {

// The host option `argv` holds, if it is exactly one of them.
enum class HostOption { help, version };
std::optional<HostOption> host_option(int argc, char** argv);

// The installer's source, when `argv` is exactly "--from PATH": a disk
// image (or a folder) that becomes drive A:, the diskette it installs from.
// Null otherwise.
const char* source_drive_option(int argc, char** argv);

// Writes the answer for the program `program` ("korvanta",
// "korvanta-installer", "korvanta-command" or "korvanta-mkdist") to `out`: the help with the data and configuration
// folders `environment` gives, or the version line.
void write_host_answer(std::FILE* out, std::string_view program, HostOption option,
                       const EnvironmentLookup& environment);

// The launcher's and mkdist's form: when argv is a host option, answers it
// on stdout and gives the exit status (0); otherwise nothing.
std::optional<int> answer_host_option(int argc, char** argv, std::string_view program);

}  // namespace korvanta
