/*
 * Plays a key script into the emulated keyboard and records the screen around it. An empty poll
 * takes the next key of the word in progress, or reads and parses a new word when none is left.
 * The transcript point is written before the key is pushed, so it shows the screen the program was
 * waiting with.
 */
#include "frontends/headless/headless_frontend.h"

#include <unistd.h>

#include "platform/bios/keyboard.h"
#include "platform/machine/session_end.h"

namespace korvanta {

bool HeadlessFrontend::on_empty_poll(Machine& machine) {
  SessionState& session = machine.state().session;
  // Once any process of the session found the end, no key comes again.
  if (session.input_ended.load() != 0) return false;
  if (typing_.empty()) {
    auto name = keys_.next_name();
    if (!name) {
      session.input_ended.store(1);
      return false;
    }
    auto keys = parse_key_word(*name);
    if (!keys) {
      throw SessionEnded{kExitBadKeyName, "'" + *name +
                                              "' in the key input is no key name and holds a character "
                                              "no key types (words are typed in printable ASCII)"};
    }
    // A cut word would be typed short: of 70 characters only 64 remain, so the session ends
    // instead.
    if (keys->size() > 1 && keys_.last_name_cut()) {
      throw SessionEnded{kExitBadKeyName, "a word of more than " + std::to_string(KeyReader::kMaxNameBytes) +
                                              " characters in the key input ('" + name->substr(0, 16) +
                                              "...'); split it with blanks"};
    }
    typing_.assign(keys->begin(), keys->end());
  }
  const ScriptKey key_now = typing_.front();
  typing_.pop_front();
  const ScriptKey* key = &key_now;

  transcript_.write_point(machine, PointKind::key);
  Keyboard keyboard(machine);
  // The last key's Ctrl and Alt are released here while other flags stay, so x after C-c arrives
  // without Ctrl.
  auto held = static_cast<uint8_t>(keyboard.shift_flags() & ~(kShiftCtrl | kShiftAlt));
  keyboard.set_shift_flags(static_cast<uint8_t>(held | key->held_shift_flags));
  keyboard.push(key->stroke);
  if (key->break_vector != 0) keyboard.post_break(key->break_vector);
  return true;
}

void HeadlessFrontend::on_pause(Machine& machine, uint64_t pause_bios_ticks) {
  if (pause_bios_ticks >= kPausePointBiosTicks) transcript_.write_point(machine, PointKind::pause);
}

void HeadlessFrontend::on_program_end(Machine& machine) {
  if (ended_ || machine.state().session.owner_pid != static_cast<int32_t>(getpid())) return;
  // Set before the write, so a point that throws is not tried again.
  ended_ = true;
  transcript_.write_point(machine, PointKind::end);
}

}  // namespace korvanta
