// A machine for the installer's in-process tests: the shared test machine
// with drive A: (a 1.2 MB diskette) on a temporary folder holding the
// source set and current, C: (a hard disk) on another, the scripted
// frontend, a speaker that records every tone, and a stand-in for the
// command interpreter that copies on the host.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error.h"
#include "console/manifest.h"
#include "installer/installer_sequence.h"
#include "platform/bios/keyboard.h"
#include "platform/bios/speaker.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/session_end.h"
#include "platform/pc_constants.h"
#include "tests/support/screen_reader.h"
#include "tests/support/scripted_frontend.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_machine.h"

namespace korvanta::testing {

namespace fs = std::filesystem;

// D:, the drive some tests map as a second hard disk.
inline constexpr uint8_t kDriveD = 3;

class ToneRecorder : public SpeakerSink {
 public:
  void play(uint16_t divisor, uint64_t, uint64_t duration_pit) override {
    tones.push_back({divisor, duration_pit / kPitTicksPerSoundTick});
  }
  struct Tone {
    uint16_t divisor;
    uint64_t sound_ticks;
    bool operator==(const Tone&) const = default;
  };
  std::vector<Tone> tones;
};

// The signal tune `times` over: C, D, E, F, G, A, B of octave 4, each 16
// ticks of tone and 2 of silence.
inline std::vector<ToneRecorder::Tone> signal_tunes(int times) {
  const uint16_t divisors[] = {1129, 1004, 903, 847, 753, 677, 602};
  std::vector<ToneRecorder::Tone> tones;
  for (int time = 0; time < times; ++time) {
    for (uint16_t divisor : divisors) {
      tones.push_back({divisor, 16});
      tones.push_back({0, 2});
    }
  }
  return tones;
}

// The content a source file needs: its check text at its offset, the rest
// a pattern that differs from file to file, `size_bytes` in all.
inline std::string source_file(const ManifestEntry& entry) {
  std::string content(entry.size_bytes, ' ');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('A' + (i * 7 + entry.name.size()) % 26);
  if (entry.check) content.replace(entry.check->offset_bytes, entry.check->text.size(), entry.check->text);
  return content;
}

// One command the installer ran, with where the cursor stood.
struct CommandSeen {
  std::string line;
  int cursor_row;
  int cursor_column;
  Screen screen;
};

class InstallerMachine {
 public:
  static constexpr uint32_t kStarterBytes = 66009;

  explicit InstallerMachine(MachineSettings settings = {}) : machine(settings), base(machine.folder().path()) {
    machine.map_drive(kDriveC, "c");
    machine.map_current_drive(kDriveA, "a", DiskFormat::diskette_1200k);
    machine->set_frontend(&frontend);
    machine->set_speaker_sink(&speaker);
    console = std::make_unique<Console>(*machine, [](std::string_view) { return std::optional<std::string>(); });
    start_ctrl_c = machine->vector(kVectorCtrlC);
    start_ctrl_break = machine->vector(kVectorCtrlBreak);
  }
  // The console goes first; the machine then detaches the frontend and the
  // speaker and removes the drive folders.
  ~InstallerMachine() { console.reset(); }
  InstallerMachine(const InstallerMachine&) = delete;
  InstallerMachine& operator=(const InstallerMachine&) = delete;

  fs::path source() const { return base / "a"; }
  fs::path target() const { return base / "c"; }

  Manifest manifest() const { return make_manifest(kStarterBytes); }

  // All seventeen files of the source set.
  void write_source_set() {
    for (const ManifestEntry& entry : manifest())
      write_host_file(source() / std::string(entry.name), source_file(entry));
  }

  // Keys the person types, after those already typed.
  void type(std::initializer_list<ScriptedKey> keys) { frontend.keys.insert(frontend.keys.end(), keys); }
  void type(const std::vector<ScriptedKey>& keys) {
    frontend.keys.insert(frontend.keys.end(), keys.begin(), keys.end());
  }

  // The stand-in for the interpreter: writes down the command and where
  // the cursor stood, then does what `on_command` says, by default the
  // copy (a file of the source folder into the folder the line names, on
  // the drive's host folder); it then ends as `command_end` says, by default
  // as a COPY that worked.
  std::function<void(const std::string& line, int index)> on_command;
  std::function<CommandEnd(int index)> command_end;

  void copy_as_named(const std::string& line) {
    std::istringstream words(line);
    std::string copy, name, destination;
    words >> copy >> name >> destination;
    destination = destination.substr(0, destination.find('>'));
    fs::path folder = host_folder_of(destination);
    std::error_code ignored;
    fs::copy_file(source() / name, folder / name, fs::copy_options::overwrite_existing, ignored);
  }

  fs::path host_folder_of(const std::string& dos_folder) const {
    const uint8_t drive = static_cast<uint8_t>(dos_folder.at(0) - 'A');
    fs::path folder = machine->state().dos.drives[drive].host_folder;
    const std::string rest = dos_folder.substr(3);
    return rest.empty() ? folder : folder / rest;
  }

  // Runs the installer to its end; false when the scripted keys ran out
  // while it waited for one.
  bool run(bool real_interpreter = false) {
    CommandRun runner;
    if (!real_interpreter) {
      runner = [this](std::string_view line) {
        commands.push_back({std::string(line), console->text.row(), console->text.column(), read_screen(*machine)});
        const int index = static_cast<int>(commands.size());
        if (on_command) {
          on_command(std::string(line), index);
        } else {
          copy_as_named(std::string(line));
        }
        return command_end ? command_end(index) : CommandEnd{};
      };
    }
    try {
      exit_status = run_installer(*console, kStarterBytes, runner);
    } catch (const SessionEnded&) {
      return false;
    }
    return true;
  }

  const Screen& end_screen() const { return *frontend.end; }

  ScriptedFrontend frontend;
  ToneRecorder speaker;
  TestMachine machine;
  fs::path base;  // the host folder that holds the drives' folders
  std::unique_ptr<Console> console;
  std::vector<CommandSeen> commands;
  int exit_status = -1;
  Machine::FarPointer start_ctrl_c{};
  Machine::FarPointer start_ctrl_break{};
};

// Rows as the tests write them, in code page 437.
inline std::string frame_row(char left, char fill, char right) { return left + std::string(78, fill) + right; }
inline const std::string kTopRow = frame_row('\xC9', '\xCD', '\xBB');        // ╔═╗
inline const std::string kSideRow = frame_row('\xBA', ' ', '\xBA');          // ║ ║
inline const std::string kSeparatorRow = frame_row('\xC7', '\xC4', '\xB6');  // ╟─╢
inline const std::string kBottomRow = frame_row('\xC8', '\xCD', '\xBC');     // ╚═╝
inline const std::string kJunctionRow = frame_row('\xCC', '\xCD', '\xB9');   // ╠═╣

// A side row of a box with `text` from `column`.
inline std::string side_row(const std::string& text, int column) {
  std::string row = kSideRow;
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

// The end screen's red band on row 24: "Drücken Sie ... für die Rückkehr zum DOS !".
inline const std::string kPressAnyKeyRow =
    "\xBA          Dr\x81"
    "cken Sie eine beliebige Taste f\x81r die R\x81"
    "ckkehr zum DOS !         \xBA";

// The text of `row` from `column` up to column 79, inside the frame,
// blanks at its end dropped.
inline std::string text_at(const Screen& screen, int row, int column) {
  std::string text = screen.row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(80 - column));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace korvanta::testing
