// The installer as its steps see it: the console it runs on, its
// program-wide state, the manifest it verifies and copies, and the door
// through which a copy command reaches the command interpreter.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "console/manifest.h"
#include "installer/installer_state.h"

namespace korvanta {

// Runs one command line through the command interpreter and waits until
// it has ended; returns how it ended and raises what run_command raises.
using CommandRun = std::function<CommandEnd(std::string_view command_line)>;

struct Installer {
  // `starter_bytes` is the size of KORVANTA.EXE as delivered. Without
  // `run_command` the console's own command runner is used. The console
  // is not owned and must outlive the installer.
  Installer(Console& console_in, uint32_t starter_bytes, CommandRun run_command_in = {})
      : console(console_in), manifest(make_manifest(starter_bytes)), run_command(std::move(run_command_in)) {
    if (!run_command) {
      run_command = [this](std::string_view line) { return console.commands.run_command(line); };
    }
  }
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  Console& console;
  InstallerState state;
  Manifest manifest;
  CommandRun run_command;
};

}  // namespace korvanta
