// A machine for the starter's in-process tests: the shared test machine
// with drive C: on a fresh temporary folder whose root is current (the
// installation folder), the scripted frontend, and the console on top.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/manifest.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta::testing {

// What a check returns when nothing is wrong.
inline constexpr uint16_t kPassed = 0;

// The content a manifest file needs: its check text at its offset, the rest
// filled, `size_bytes` in all.
inline std::string distribution_file(const ManifestEntry& entry) {
  std::string content(entry.size_bytes, 'x');
  if (entry.check) content.replace(entry.check->offset_bytes, entry.check->text.size(), entry.check->text);
  return content;
}

class StarterMachine {
 public:
  explicit StarterMachine(MachineSettings settings = {})
      : machine(settings), folder(machine.map_current_drive(kDriveC, "c").string()) {
    machine->set_frontend(&frontend);
    console = std::make_unique<Console>(*machine, [](std::string_view) { return std::optional<std::string>(); });
  }
  // The console goes first; the machine then detaches the frontend and
  // removes the drive's folder.
  ~StarterMachine() { console.reset(); }
  StarterMachine(const StarterMachine&) = delete;
  StarterMachine& operator=(const StarterMachine&) = delete;

  void write_file(const std::string& name, const std::string& content) {
    write_host_file(folder + "/" + name, content);
  }
  void remove_file(const std::string& name) { std::filesystem::remove(folder + "/" + name); }
  void make_read_only(const std::string& name) { chmod((folder + "/" + name).c_str(), 0444); }

  // All seventeen manifest files as the installer leaves them (KORVANTA.BAT
  // too, though it belongs in the root of the drive).
  void install_distribution() {
    for (const ManifestEntry& entry : make_manifest(kStarterFileBytes)) {
      write_file(std::string(entry.name), distribution_file(entry));
    }
  }

  void set_command_text(const std::string& text) {
    char* tail = machine->state().program.command_tail;
    std::fill(tail, tail + sizeof machine->state().program.command_tail, '\0');
    std::copy(text.begin(), text.end(), tail);
  }

  static constexpr uint32_t kStarterFileBytes = 66009;

  ScriptedFrontend frontend;
  TestMachine machine;
  std::string folder;  // drive C:'s host folder
  std::unique_ptr<Console> console;
};

}  // namespace korvanta::testing
