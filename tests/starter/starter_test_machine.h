// A machine for the starter's in-process tests: a virtual clock, drive C:
// on a fresh temporary folder whose root is current (the installation
// folder), a frontend that hands over scripted keys and keeps the text
// screen as the program left it, and the console on top.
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
#include "platform/dos_drives.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace korvanta::testing {

// Hands over one scripted key at each empty poll; with none left, says no
// key can come (the program then ends with SessionEnded). Keeps the text
// rows and attributes at the program's end.
class ScriptedFrontend : public Frontend {
 public:
  void present(const Machine&) override {}
  bool on_empty_poll(Machine& machine) override {
    ++empty_polls;
    if (on_poll) on_poll();
    if (keys.empty()) return false;
    Keyboard(machine).push(keys.front());
    keys.pop_front();
    return true;
  }
  void on_pause(Machine&, uint64_t) override {}
  void on_program_end(Machine& machine) override {
    ended = true;
    const uint16_t cursor = machine.bda16(kBdaCursorPosition);
    cursor_row = (cursor >> 8) + 1;
    cursor_column = (cursor & 0xFF) + 1;
    rows.assign(kTextRows, std::string());
    attributes.assign(kTextRows, std::string());
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        const uint32_t cell = Machine::linear(kSegmentTextColour, static_cast<uint16_t>(2 * (row * kTextColumns + column)));
        rows[row] += static_cast<char>(machine.read8(cell));
        attributes[row] += static_cast<char>(machine.read8(cell + 1));
      }
    }
  }

  std::deque<KeyStroke> keys;
  // Called at each empty poll, before a key is handed over.
  std::function<void()> on_poll;
  int empty_polls = 0;
  bool ended = false;
  int cursor_row = 0;      // the hardware cursor at the end, from 1
  int cursor_column = 0;
  std::vector<std::string> rows;         // code page 437, 80 bytes each
  std::vector<std::string> attributes;   // one byte per cell
};

// The content a manifest file needs: its check text at its offset, the rest
// filled, `size_bytes` in all.
inline std::string distribution_file(const ManifestEntry& entry) {
  std::string content(entry.size_bytes, 'x');
  if (entry.check) content.replace(entry.check->offset_bytes, entry.check->text.size(), entry.check->text);
  return content;
}

class StarterMachine {
 public:
  explicit StarterMachine(MachineSettings settings = {}) {
    settings.clock = ClockMode::virtual_time;
    std::string error;
    machine = Machine::create(settings, error);
    if (!machine) throw std::runtime_error(error);
    char pattern[] = "/tmp/korvanta-starter-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    map_drive_folder(machine->state().dos, kDriveC, folder);
    machine->state().dos.current_drive = kDriveC;
    machine->set_frontend(&frontend);
    console = std::make_unique<Console>(*machine, [](std::string_view) { return std::optional<std::string>(); });
  }
  ~StarterMachine() {
    console.reset();
    machine->set_frontend(nullptr);
    std::error_code ignored;
    for (auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
      chmod(entry.path().c_str(), 0644);
    }
    std::filesystem::remove_all(folder, ignored);
  }
  StarterMachine(const StarterMachine&) = delete;
  StarterMachine& operator=(const StarterMachine&) = delete;

  void write_file(const std::string& name, const std::string& content) {
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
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
  std::unique_ptr<Machine> machine;
  std::string folder;
  std::unique_ptr<Console> console;
};

}  // namespace korvanta::testing
