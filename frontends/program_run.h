// What the leading and the joining launcher do alike around a program's
// body: its stderr lines, its command tail in the machine, and the run of
// the body itself with the ways a session can end turned into a status.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "frontends/launcher.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace korvanta {

// One line on stderr, named by the program: "NAME: line".
void report(const ProgramImage& image, std::string_view line);

// Puts command_tail(argc, argv) where the program finds its command tail.
void store_command_tail(Machine& machine, int argc, char** argv);

// Runs `body` unless the start-up check refuses (the refusal, in UTF-8,
// goes to `refusal_line` for the caller to report once the host terminal is
// back), then gives the frontend the program's end point. Returns the
// body's status, a SessionEnded's, or kExitFailure for any other failure
// (one line on stderr).
int run_program_body(const ProgramImage& image, Machine& machine, Frontend& frontend,
                     const std::function<int(Machine&)>& body, std::string& refusal_line);

}  // namespace korvanta
