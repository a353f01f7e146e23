// The BIOS services besides video: the equipment list (11h), the keyboard
// (16h), the time of day (1Ah), print screen (05h) and the timer (08h).
#include <optional>

#include "platform/bios/break_keys.h"
#include "platform/bios/detail/interrupt_services.h"
#include "platform/bios/interrupts.h"
#include "platform/function_numbers.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"
#include "platform/machine/process_context.h"
#include "platform/machine/session_end.h"

namespace korvanta::detail {
namespace {

// The enhanced keyboard's grey keys come with E0h in place of a character;
// the old functions (00h, 01h) show them as keys without one.
constexpr uint8_t kExtendedKeyMarker = 0xE0;

// The print-screen status byte at 0050:0000: FFh, the last print failed.
constexpr uint32_t kPrintScreenStatus = 0x0500;
constexpr uint8_t kPrintScreenFailed = 0xFF;

uint16_t old_function_word(KeyStroke key) {
  if (key.character == kExtendedKeyMarker && key.scan_code != 0) key.character = 0;
  return key.word();
}

// AH = 12h: the extended shift flags. The machine keeps no left/right
// distinction, so a held Ctrl or Alt counts as the left one.
uint8_t extended_shift_flags(uint8_t flags) {
  uint8_t extended = 0;
  if ((flags & kShiftCtrl) != 0) extended |= 0x01;
  if ((flags & kShiftAlt) != 0) extended |= 0x02;
  return extended;
}

}  // namespace

std::optional<KeyStroke> poll_keystroke(Machine& machine, bool remove) {
  deliver_pending_break(machine);
  Keyboard keyboard(machine);
  auto look = [&] { return remove ? keyboard.pop() : keyboard.peek(); };
  std::optional<KeyStroke> key = look();
  if (!key) {
    if (Frontend* frontend = machine.frontend()) {
      if (!frontend->on_empty_poll(machine)) {
        throw SessionEnded{kExitInputEnded, "the key input ended while the program was waiting for a key"};
      }
      key = look();
    }
  }
  KeyPollThrottle& throttle = process_context_of(machine).key_polls;
  if (!key) {
    throttle.on_empty_poll();
    return std::nullopt;
  }
  throttle.on_key();
  return key;
}

KeyStroke wait_for_keystroke(Machine& machine) {
  for (;;) {
    if (auto key = poll_keystroke(machine, true)) return *key;
  }
}

void equipment_service(Machine& machine, Registers& registers) { registers.ax = machine.bda16(kBdaEquipmentWord); }

void keyboard_service(Machine& machine, Registers& registers) {
  const uint8_t flags = Keyboard(machine).shift_flags();
  const uint8_t function = registers.ah();
  switch (function) {
    case keyboard_function::kRead:
      registers.ax = old_function_word(wait_for_keystroke(machine));
      return;
    case keyboard_function::kExtendedRead:
      registers.ax = wait_for_keystroke(machine).word();
      return;
    case keyboard_function::kKeyAvailable:
    case keyboard_function::kExtendedKeyAvailable:
      if (auto key = poll_keystroke(machine, false)) {
        registers.ax = function == keyboard_function::kKeyAvailable ? old_function_word(*key) : key->word();
        registers.set_zero(false);
      } else {
        registers.set_zero(true);
      }
      return;
    case keyboard_function::kShiftFlags:
      registers.set_al(flags);
      return;
    case keyboard_function::kExtendedShiftFlags:
      registers.set_al(flags);
      registers.set_ah(extended_shift_flags(flags));
      return;
    default:
      return;
  }
}

void time_of_day_service(Machine& machine, Registers& registers) {
  if (registers.ah() != time_function::kReadTickCount) return;
  const uint32_t before = machine.read32(kBiosDataArray + kBdaTickCount);
  const uint32_t ticks = Clock(machine).refresh_bios_tick_count();
  // The count starts again at midnight; the flag says so once.
  uint8_t midnight = machine.bda8(kBdaTickRollover);
  if (ticks < before) midnight = 1;
  machine.set_bda8(kBdaTickRollover, 0);
  registers.set_al(midnight);
  registers.cx = static_cast<uint16_t>(ticks >> 16);
  registers.dx = static_cast<uint16_t>(ticks);
}

void print_screen_service(Machine& machine, Registers&) {
  // No printer is attached to the machine.
  machine.write8(kPrintScreenStatus, kPrintScreenFailed);
}

void timer_service(Machine& machine, Registers& registers) {
  // The tick count follows the machine's clock; the timer's own work is to
  // keep it current and give the user timer hook its turn.
  Clock(machine).refresh_bios_tick_count();
  call_interrupt(machine, kVectorUserTimer, registers);
}

}  // namespace korvanta::detail
