#include "frontends/headless/headless_frontend.h"

#include <unistd.h>

#include "frontends/headless/key_names.h"
#include "platform/keyboard.h"
#include "platform/session_end.h"

namespace korvanta {

bool HeadlessFrontend::on_empty_poll(Machine& machine) {
  SessionState& session = machine.state().session;
  // Once any process of the session found the end, no key comes again.
  if (session.input_ended.load() != 0) return false;
  auto name = keys_.next_name();
  if (!name) {
    session.input_ended.store(1);
    return false;
  }
  auto key = parse_key_name(*name);
  if (!key) throw SessionEnded{kExitBadKeyName, "'" + *name + "' in the key input is no key name"};

  transcript_.write_point(machine, PointKind::key);
  Keyboard keyboard(machine);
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
  ended_ = true;
  transcript_.write_point(machine, PointKind::end);
}

}  // namespace korvanta
