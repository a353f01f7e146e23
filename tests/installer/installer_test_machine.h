// A machine for the installer's in-process tests: a virtual clock, drive
// A: (a 1.2 MB diskette) on a temporary folder holding the source set and
// current, C: (a hard disk) on another, a frontend that hands over
// scripted keys (with their Ctrl and Alt state) and keeps the screen at
// each key wait and at the end, a speaker that records every tone, and a
// stand-in for the command interpreter that copies on the host.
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
#include "platform/dos_drives.h"
#include "platform/frontend.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/pc_constants.h"
#include "platform/session_end.h"
#include "platform/speaker.h"

namespace korvanta::testing {

namespace fs = std::filesystem;

// The text screen as the program left it: code page 437 bytes and
// attribute bytes, 80 to a row.
struct Screen {
  std::vector<std::string> rows;
  std::vector<std::string> attributes;
  int cursor_row = 0;      // 1-based
  int cursor_column = 0;
  const std::string& row(int number) const { return rows.at(static_cast<size_t>(number - 1)); }
  // The attribute bytes of `row` from `column` for `count` cells.
  std::string colours(int row_number, int column, int count) const {
    return attributes.at(static_cast<size_t>(row_number - 1)).substr(static_cast<size_t>(column - 1), static_cast<size_t>(count));
  }
};

inline Screen screen_of(const Machine& machine) {
  Screen screen;
  for (int row = 0; row < kTextRows; ++row) {
    std::string text, attributes;
    for (int column = 0; column < kTextColumns; ++column) {
      const uint32_t cell = Machine::linear(kSegmentTextColour, static_cast<uint16_t>(2 * (row * kTextColumns + column)));
      text += static_cast<char>(machine.read8(cell));
      attributes += static_cast<char>(machine.read8(cell + 1));
    }
    screen.rows.push_back(text);
    screen.attributes.push_back(attributes);
  }
  screen.cursor_column = machine.bda8(kBdaCursorPosition) + 1;
  screen.cursor_row = machine.bda8(kBdaCursorPosition + 1) + 1;
  return screen;
}

// One key as a person types it.
struct ScriptedKey {
  KeyStroke stroke;
  uint8_t shift_flags = 0;      // Ctrl or Alt held while it is the latest key
  uint8_t break_vector = 0;     // 23h for Ctrl-C, 1Bh for Ctrl-Break
};

inline ScriptedKey key(char character) { return {{static_cast<uint8_t>(character), 0x1E}}; }
inline ScriptedKey enter() { return {{'\r', kScanEnter}}; }
inline ScriptedKey escape() { return {{0x1B, kScanEscape}}; }
inline ScriptedKey f1() { return {{0, kScanF1}}; }
inline ScriptedKey cursor_up() { return {{0xE0, kScanUp}}; }
// Ctrl with a letter gives the control character; Alt gives none.
inline ScriptedKey ctrl(char letter) { return {{static_cast<uint8_t>(letter & 0x1F), 0x2E}, kShiftCtrl}; }
inline ScriptedKey alt(char) { return {{0, 0x2E}, kShiftAlt}; }
inline ScriptedKey ctrl_enter() { return {{'\n', kScanEnter}, kShiftCtrl}; }
inline ScriptedKey ctrl_c() { return {{0x03, 0x2E}, kShiftCtrl, kVectorCtrlC}; }
inline ScriptedKey ctrl_break() { return {{0, kScanCtrlBreak}, kShiftCtrl, kVectorCtrlBreak}; }

// Hands over one scripted key each time the program polls an empty buffer,
// after keeping the screen as it is then (the program waits for a key);
// with none left it says no key can come.
class ScriptedFrontend : public Frontend {
 public:
  void present(const Machine&) override {}
  bool on_empty_poll(Machine& machine) override {
    if (keys.empty()) return false;
    waits.push_back(screen_of(machine));
    if (on_wait) on_wait(machine);
    const ScriptedKey next = keys.front();
    keys.pop_front();
    Keyboard keyboard(machine);
    keyboard.set_shift_flags(next.shift_flags);
    keyboard.push(next.stroke);
    if (next.break_vector != 0) keyboard.post_break(next.break_vector);
    return true;
  }
  void on_pause(Machine&, uint64_t) override {}
  void on_program_end(Machine& machine) override { end = screen_of(machine); }

  std::deque<ScriptedKey> keys;
  std::function<void(Machine&)> on_wait;   // called at each key wait, before the key
  std::vector<Screen> waits;      // the screen at each key handed over
  std::optional<Screen> end;      // the screen when the program ended
};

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

inline std::string read_host(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_host(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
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

  explicit InstallerMachine(MachineSettings settings = {}) {
    settings.clock = ClockMode::virtual_time;
    std::string error;
    machine = Machine::create(settings, error);
    if (!machine) throw std::runtime_error(error);
    char pattern[] = "/tmp/korvanta-installer-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary folder");
    base = pattern;
    fs::create_directories(source());
    fs::create_directories(target());
    DosState& dos = machine->state().dos;
    map_drive_folder(dos, kDriveA, source().string(), DiskFormat::diskette_1200k);
    map_drive_folder(dos, kDriveC, target().string());
    dos.current_drive = kDriveA;
    machine->set_frontend(&frontend);
    machine->set_speaker_sink(&speaker);
    console = std::make_unique<Console>(*machine, [](std::string_view) { return std::optional<std::string>(); });
    start_ctrl_c = machine->vector(kVectorCtrlC);
    start_ctrl_break = machine->vector(kVectorCtrlBreak);
  }
  ~InstallerMachine() {
    console.reset();
    machine->set_frontend(nullptr);
    machine->set_speaker_sink(nullptr);
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(base, ignored)) {
      chmod(entry.path().c_str(), 0755);
    }
    fs::remove_all(base, ignored);
  }
  InstallerMachine(const InstallerMachine&) = delete;
  InstallerMachine& operator=(const InstallerMachine&) = delete;

  fs::path source() const { return base / "a"; }
  fs::path target() const { return base / "c"; }

  Manifest manifest() const { return make_manifest(kStarterBytes); }

  // All seventeen files of the source set.
  void write_source_set() {
    for (const ManifestEntry& entry : manifest()) write_host(source() / std::string(entry.name), source_file(entry));
  }

  void type(std::initializer_list<ScriptedKey> keys) { frontend.keys.insert(frontend.keys.end(), keys); }

  // The stand-in for the interpreter: writes down the command and where
  // the cursor stood, then does what `on_command` says, by default the
  // copy (a file of the source folder into the folder the line names, on
  // the drive's host folder).
  std::function<void(const std::string& line, int index)> on_command;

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
        commands.push_back({std::string(line), console->text.row(), console->text.column(), screen_of(*machine)});
        if (on_command) {
          on_command(std::string(line), static_cast<int>(commands.size()));
        } else {
          copy_as_named(std::string(line));
        }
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
  std::unique_ptr<Machine> machine;
  fs::path base;
  std::unique_ptr<Console> console;
  std::vector<CommandSeen> commands;
  int exit_status = -1;
  Machine::FarPointer start_ctrl_c{};
  Machine::FarPointer start_ctrl_break{};
};

// Rows as the tests write them, in code page 437.
inline std::string frame_row(char left, char fill, char right) { return left + std::string(78, fill) + right; }
inline const std::string kTopRow = frame_row('\xC9', '\xCD', '\xBB');         // ╔═╗
inline const std::string kSideRow = frame_row('\xBA', ' ', '\xBA');           // ║ ║
inline const std::string kSeparatorRow = frame_row('\xC7', '\xC4', '\xB6');   // ╟─╢
inline const std::string kBottomRow = frame_row('\xC8', '\xCD', '\xBC');      // ╚═╝
inline const std::string kJunctionRow = frame_row('\xCC', '\xCD', '\xB9');    // ╠═╣

// A side row of a box with `text` from `column`.
inline std::string side_row(const std::string& text, int column) {
  std::string row = kSideRow;
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

// The end screen's red band on row 24: "Drücken Sie ... für die Rückkehr zum DOS !".
inline const std::string kPressAnyKeyRow =
    "\xBA          Dr\x81" "cken Sie eine beliebige Taste f\x81r die R\x81" "ckkehr zum DOS !         \xBA";

// The text of `row` from `column` up to column 79, inside the frame,
// blanks at its end dropped.
inline std::string text_at(const Screen& screen, int row, int column) {
  std::string text = screen.row(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(80 - column));
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace korvanta::testing
