#include "frontends/key_wait_hint.h"

#include "platform/bios/video.h"
#include "platform/machine/machine_changes.h"

namespace korvanta {
namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Only a poll in the graphics mode counts: the prompt's polls just before
// a program switches to it are no wait of the picture's.
void KeyWaitWatch::polled(Machine& machine) {
  if (current_video_mode(machine) != kVideoModeVga640x480) return;
  const int64_t now = now_ms();
  const int64_t before = machine.state().session.graphics_key_poll_ms.exchange(now);
  if (now - before >= kKeyWaitLinger.count()) mark_machine_changed(machine);
}

bool KeyWaitWatch::waiting_in_graphics(const Machine& machine) const {
  return waiting_in_graphics(machine, current_video_mode(machine));
}

bool KeyWaitWatch::waiting_in_graphics(const Machine& machine, uint8_t mode) const {
  // A fresh machine's zero lies far enough back.
  return mode == kVideoModeVga640x480 &&
         now_ms() - machine.state().session.graphics_key_poll_ms.load() < kKeyWaitLinger.count();
}

void TerminalTitleHint::update(bool waiting, std::string& out) {
  if (waiting == shown_) return;
  shown_ = waiting;
  if (waiting) {
    out += "\x1b[22;0t\x1b]2;";  // save the title, then set it
    out += kKeyWaitTitle;
    out += '\a';
  } else {
    // A terminal without a title stack keeps the plain name.
    out += "\x1b]2;";
    out += kPlainTitle;
    out += "\a\x1b[23;0t";
  }
}

}  // namespace korvanta
