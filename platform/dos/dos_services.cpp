// Interrupt 21h, DOS's functions as the programs call them with registers:
// console input and output, the keyboard flush, drives and their space,
// the interrupt vectors and the version; and DOS's own handlers for the
// break keys and the critical error.
#include <optional>
#include <string>
#include <utility>

#include "platform/bios/break_keys.h"
#include "platform/bios/detail/interrupt_services.h"
#include "platform/bios/runtime_vectors.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_space.h"
#include "platform/dos/dos_string_output.h"
#include "platform/function_numbers.h"
#include "platform/machine/process_context.h"

namespace korvanta::detail {
namespace {

// Where function 1Ch leaves the media descriptor byte that DS:BX points at.
constexpr Machine::FarPointer kDosMediaIdByte{0x0070, 0x04F0};
constexpr uint8_t kInvalidDriveByte = 0xFF;
constexpr uint16_t kInvalidDriveWord = 0xFFFF;
// DOS reports at least five drives (A: to E:) however few are mapped.
constexpr uint8_t kFewestLogicalDrives = 5;
constexpr uint8_t kOemMicrosoft = 0xFF;
constexpr uint8_t kDirectInputRequest = 0xFF;  // function 06h: DL = FFh reads
constexpr uint8_t kStringEnd = '$';
constexpr uint8_t kExtendedKeyMarker = 0xE0;

// A key without a character reaches DOS's character input as two reads:
// 00h, then the scan code, which the program's context keeps meanwhile.
std::optional<uint8_t>& pending_scan_code(Machine& machine) { return process_context_of(machine).pending_scan_code; }

uint8_t character_of(Machine& machine, KeyStroke key) {
  const bool no_character = key.character == 0 || (key.character == kExtendedKeyMarker && key.scan_code != 0);
  if (!no_character) return key.character;
  pending_scan_code(machine) = key.scan_code;
  return 0;
}

uint8_t read_character(Machine& machine) {
  if (auto scan = std::exchange(pending_scan_code(machine), std::nullopt)) return *scan;
  return character_of(machine, wait_for_keystroke(machine));
}

void write_character(Machine& machine, uint8_t character) {
  const char byte = static_cast<char>(character);
  dos_write_console(machine, std::string_view(&byte, 1));
}

// Function 06h: DL = FFh reads a key if one waits (ZF clear), else sets ZF;
// any other DL is written.
void direct_console(Machine& machine, Registers& registers) {
  if (registers.dl() != kDirectInputRequest) {
    write_character(machine, registers.dl());
    registers.set_al(registers.dl());
    return;
  }
  if (auto scan = std::exchange(pending_scan_code(machine), std::nullopt)) {
    registers.set_al(*scan);
    registers.set_zero(false);
  } else if (auto key = poll_keystroke(machine, true)) {
    registers.set_al(character_of(machine, *key));
    registers.set_zero(false);
  } else {
    registers.set_al(0);
    registers.set_zero(true);
  }
}

void write_string(Machine& machine, const Registers& registers) {
  std::string text;
  for (uint32_t i = 0; i <= 0xFFFF; ++i) {
    const auto offset = static_cast<uint16_t>(registers.dx + i);
    const uint8_t byte = machine.read8(Machine::linear(registers.ds, offset));
    if (byte == kStringEnd) break;
    text += static_cast<char>(byte);
  }
  dos_write_console(machine, text);
}

uint8_t logical_drive_count(const DosState& dos) {
  uint8_t count = kFewestLogicalDrives;
  for (int drive = 0; drive < kDriveCount; ++drive) {
    if (dos.drives[drive].kind != DriveKind::unmapped && drive + 1 > count) {
      count = static_cast<uint8_t>(drive + 1);
    }
  }
  return count;
}

void allocation_info(Machine& machine, Registers& registers) {
  const AllocationReply reply = dos_allocation_info(machine.state().dos, registers.dl());
  registers.set_al(reply.sectors_per_cluster);
  if (reply.sectors_per_cluster == kInvalidDriveByte) return;
  registers.cx = reply.bytes_per_sector;
  registers.dx = reply.total_clusters;
  machine.write8(Machine::linear(kDosMediaIdByte.segment, kDosMediaIdByte.offset), reply.media_id);
  registers.ds = kDosMediaIdByte.segment;
  registers.bx = kDosMediaIdByte.offset;
}

void free_space(Machine& machine, Registers& registers) {
  const FreeSpaceReply reply = dos_free_space(machine.state().dos, registers.dl());
  registers.ax = reply.sectors_per_cluster;
  if (reply.sectors_per_cluster == kInvalidDriveWord) return;
  registers.bx = reply.free_clusters;
  registers.cx = reply.bytes_per_sector;
  registers.dx = reply.total_clusters;
}

void run_function(Machine& machine, Registers& registers, uint8_t function);

// Function 0Ch: empties the keyboard buffer, then runs the input function
// AL names (01h, 06h, 07h, 08h); any other AL, 00h included, reads nothing.
void flush_then_input(Machine& machine, Registers& registers) {
  Keyboard(machine).flush();
  pending_scan_code(machine).reset();
  const uint8_t input = registers.al();
  if (input == dos_function::kCharacterInput || input == dos_function::kDirectConsole ||
      input == dos_function::kDirectInput || input == dos_function::kInputNoEcho) {
    run_function(machine, registers, input);
  }
}

void run_function(Machine& machine, Registers& registers, uint8_t function) {
  DosState& dos = machine.state().dos;
  switch (function) {
    case dos_function::kCharacterInput: {
      const uint8_t character = read_character(machine);
      write_character(machine, character);
      registers.set_al(character);
      return;
    }
    case dos_function::kCharacterOutput:
      write_character(machine, registers.dl());
      registers.set_al(registers.dl());
      return;
    case dos_function::kDirectConsole:
      direct_console(machine, registers);
      return;
    case dos_function::kDirectInput:
    case dos_function::kInputNoEcho:
      registers.set_al(read_character(machine));
      return;
    case dos_function::kStringOutput:
      write_string(machine, registers);
      registers.set_al(kStringEnd);
      return;
    case dos_function::kFlushKeyboard:
      flush_then_input(machine, registers);
      return;
    case dos_function::kSelectDrive:
      dos_select_drive(dos, registers.dl());
      registers.set_al(logical_drive_count(dos));
      return;
    case dos_function::kCurrentDrive:
      registers.set_al(dos.current_drive);
      return;
    case dos_function::kAllocationInfo:
      allocation_info(machine, registers);
      return;
    case dos_function::kSetVector:
      machine.set_vector(registers.al(), {registers.ds, registers.dx});
      return;
    case dos_function::kVersion:
      registers.set_al(machine.settings().dos_major);
      registers.set_ah(machine.settings().dos_minor);
      registers.set_bh(kOemMicrosoft);
      registers.set_bl(0);
      registers.cx = 0;
      return;
    case dos_function::kGetVector: {
      const Machine::FarPointer vector = machine.vector(registers.al());
      registers.es = vector.segment;
      registers.bx = vector.offset;
      return;
    }
    case dos_function::kFreeSpace:
      free_space(machine, registers);
      return;
    default:
      // DOS answers a function it does not know with AL = 0.
      registers.set_al(0);
      return;
  }
}

}  // namespace

void dos_service(Machine& machine, Registers& registers) {
  // DOS looks for a break key at every call.
  deliver_pending_break(machine);
  run_function(machine, registers, registers.ah());
}

void dos_ctrl_break_service(Machine& machine, Registers&) {
  // DOS's Ctrl-Break handler only notes the break; DOS handles it as a
  // Ctrl-C (vector 23h) at the next call.
  Keyboard(machine).post_break(kVectorCtrlC);
}

void dos_ctrl_c_service(Machine& machine, Registers&) { end_program_for_break(machine); }

void dos_critical_error_service(Machine& machine, Registers& registers) {
  // DOS's own handler would ask the user; this machine never shows that
  // prompt and answers as the runtime's handler does.
  run_runtime_handler(machine, kRuntimeCriticalError, registers);
}

}  // namespace korvanta::detail
