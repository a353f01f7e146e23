// The interpreter running arbitrary command lines on a small drive C: and a
// diskette A:, with arbitrary keys for what they ask (COPY CON, DEL's
// question, DIR /P). The drive holds a read-only file, a folder, a link to a
// folder and one to a file outside it, and a hard link to a file outside.
// Programs and batch files are not started: the internal commands are what
// runs. After each input nothing outside the drives has changed, no copy's
// temporary is left in a drive, and every DOS file the commands opened is
// closed again.
//
// Input: command lines, one a line, up to the first NUL byte; after it,
// each byte is a key typed (its character, no scan code).
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_input.h"
#include "platform/bios/keyboard.h"
#include "platform/dos/dos_drives.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/session_end.h"
#include "tools/command/command_line.h"
#include "tools/command/interpreter.h"

namespace {

namespace fs = std::filesystem;
using namespace korvanta;

constexpr size_t kMostLines = 32;
constexpr size_t kMostLineBytes = 200;
constexpr std::string_view kTemporaryPrefix = ".korvanta-copy.";

[[noreturn]] void broken(const char* what, const std::string& where) {
  std::fprintf(stderr, "the interpreter broke a promise: %s %s\n", what, where.c_str());
  std::abort();
}

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, std::string_view content, fs::perms mode = fs::perms(0644)) {
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, mode);
}

// Types the input's keys, one each time the program finds the buffer empty;
// then says no more can come, which ends the run (SessionEnded).
class TypedKeys : public Frontend {
 public:
  void give(std::string_view keys) { keys_ = keys; }
  bool on_empty_poll(Machine& machine) override {
    if (keys_.empty()) return false;
    Keyboard(machine).push({static_cast<uint8_t>(keys_.front()), 0});
    keys_.remove_prefix(1);
    return true;
  }
  void on_pause(Machine&, uint64_t) override {}
  void on_program_end(Machine&) override {}

 private:
  std::string_view keys_;
};

struct Site {
  fs::path base;
  fs::path drive_a;
  fs::path drive_c;
  fs::path outside;
  std::unique_ptr<Machine> machine;
  TypedKeys keys;

  Site() {
    char pattern[] = "/tmp/korvanta-interpreter-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    base = pattern;
    drive_a = base / "a";
    drive_c = base / "c";
    outside = base / "outside";
    fs::create_directories(outside);
    write_file(outside / "secret.txt", "secret");
    write_file(outside / "hard.txt", "hard");
    MachineSettings settings;
    settings.clock = ClockMode::virtual_time;
    std::string error;
    machine = Machine::create(settings, error);
    if (!machine) broken("no machine:", error);
    machine->set_frontend(&keys);
    DosState& dos = machine->state().dos;
    map_drive_folder(dos, kDriveA, drive_a.string(), DiskFormat::diskette_1200k);
    map_drive_folder(dos, kDriveC, drive_c.string());
  }
  ~Site() {
    machine->set_frontend(nullptr);
    std::error_code ignored;
    fs::remove_all(base, ignored);
  }

  // The drives as every input finds them.
  void reset() {
    for (const fs::path& drive : {drive_a, drive_c}) {
      std::error_code ignored;
      if (fs::exists(drive)) {
        for (const auto& entry : fs::recursive_directory_iterator(drive, ignored)) {
          if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
      }
      fs::remove_all(drive, ignored);
    }
    fs::create_directories(drive_a);
    fs::create_directories(drive_c / "KORVANTA" / "SUB");
    write_file(drive_a / "KORVANTA.EXE", std::string(3000, 'K'), fs::perms(0755));
    write_file(drive_a / "KORVANTA.BAT", "@ECHO OFF\r\nC:\r\nCD \\KORVANTA\r\nKORVANTA %1 %2\r\n");
    write_file(drive_a / "BESTELL.TXT", "Bestellung\x1A danach");
    write_file(drive_c / "KORVANTA" / "KORV_001.DAT", "eins");
    write_file(drive_c / "KORVANTA" / "NUR.TXT", "read-only", fs::perms(0444));
    fs::create_directory_symlink(outside, drive_c / "AUSSEN");
    fs::create_symlink(outside / "secret.txt", drive_c / "KORVANTA" / "LINK.TXT");
    fs::create_hard_link(outside / "hard.txt", drive_c / "KORVANTA" / "HART.TXT");
    DosState& dos = machine->state().dos;
    dos.current_drive = kDriveC;
    dos.drives[kDriveA].current_folder[0] = '\0';
    dos.drives[kDriveC].current_folder[0] = '\0';
  }

  void check() const {
    if (content_of(outside / "secret.txt") != "secret") broken("changed", (outside / "secret.txt").string());
    if (content_of(outside / "hard.txt") != "hard")
      broken("wrote through a hard link to", (outside / "hard.txt").string());
    size_t outside_entries = 0;
    for (const auto& entry : fs::directory_iterator(outside)) {
      (void)entry;
      ++outside_entries;
    }
    if (outside_entries != 2) broken("made something in", outside.string());
    for (const fs::path& drive : {drive_a, drive_c}) {
      for (const auto& entry : fs::recursive_directory_iterator(drive)) {
        if (entry.path().filename().string().starts_with(kTemporaryPrefix)) broken("left", entry.path().string());
      }
    }
    const int32_t own_pid = getpid();
    for (const HandleEntry& handle : machine->state().dos.handles) {
      if (handle.in_use && handle.owner_pid == own_pid) broken("left a DOS file open", "");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Site site;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t keys_start = input.find('\0');
  const std::string_view lines = input.substr(0, keys_start);
  site.keys.give(keys_start == std::string_view::npos ? std::string_view{} : input.substr(keys_start + 1));
  site.reset();
  {
    KeyInput keys(*site.machine);
    Interpreter interpreter(*site.machine, keys);
    size_t start = 0;
    try {
      for (size_t count = 0; start <= lines.size() && count < kMostLines; ++count) {
        size_t end = lines.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = lines.size();
        const std::string line(lines.substr(start, std::min(end - start, kMostLineBytes)));
        start = end + 1;
        // Programs and batch files would start other processes or run on.
        if (parse_command_line(line).kind == CommandKind::program) continue;
        if (!interpreter.run_line(line)) break;
      }
    } catch (const SessionEnded&) {
      // The keys ran out while a command waited for one.
    }
  }
  site.check();
  return 0;
}
