// The one test frontend: stands in for a person who types a script of keys.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/bios/keyboard.h"
#include "platform/machine/clock.h"
#include "platform/machine/frontend.h"
#include "platform/pc_constants.h"
#include "tests/support/screen_reader.h"

namespace korvanta {

// One key as a person types it, with Ctrl or Alt held while it is the
// latest key and the break vector it posts (23h Ctrl-C, 1Bh Ctrl-Break).
struct ScriptedKey {
  constexpr ScriptedKey(KeyStroke key_stroke, uint8_t shift = 0, uint8_t vector = 0)
      : stroke(key_stroke), shift_flags(shift), break_vector(vector) {}
  KeyStroke stroke;
  uint8_t shift_flags = 0;
  uint8_t break_vector = 0;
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
// with none left it says no key can come (the program ends with
// SessionEnded) unless `endless` says more may come. Keeps each pause it
// is told of and the screen at the program's end.
class ScriptedFrontend : public Frontend {
 public:
  bool on_empty_poll(Machine& machine) override {
    ++empty_polls;
    if (on_poll) on_poll();
    if (keys.empty()) return endless;
    waits.push_back(read_screen(machine));
    if (on_wait) on_wait(machine);
    const ScriptedKey next = keys.front();
    keys.pop_front();
    Keyboard keyboard(machine);
    keyboard.set_shift_flags(next.shift_flags);
    keyboard.push(next.stroke);
    if (next.break_vector != 0) keyboard.post_break(next.break_vector);
    return true;
  }
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override {
    pauses.push_back({pause_bios_ticks, Clock(machine).bios_ticks()});
    if (on_pause_start) on_pause_start(machine, pause_bios_ticks);
  }
  void on_program_end(Machine& machine) override {
    end = read_screen(machine);
    if (on_end) on_end(machine);
  }

  struct Pause {
    uint64_t pause_ticks;   // the length announced, in BIOS ticks
    uint64_t at_bios_tick;  // the clock when it was announced
  };

  std::deque<ScriptedKey> keys;
  std::function<void()> on_poll;                           // at each empty poll, keys left or not
  std::function<void(Machine&)> on_wait;                   // at each key wait, before the key
  std::function<void(Machine&, uint64_t)> on_pause_start;  // as each pause begins, with its BIOS ticks
  std::function<void(Machine&)> on_end;                    // at the program's end, after the screen is kept
  bool endless = false;                                    // with no keys left, say more may come
  int empty_polls = 0;
  std::vector<Pause> pauses;  // each pause announced
  std::vector<Screen> waits;  // the screen at each key handed over
  std::optional<Screen> end;  // the screen when the program ended
};

}  // namespace korvanta
