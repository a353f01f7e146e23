#include "frontends/key_wait_hint.h"

#include "platform/video.h"

namespace korvanta {
namespace {

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void KeyWaitWatch::polled() { last_poll_ms_.store(now_ms()); }

bool KeyWaitWatch::waiting_in_graphics(const Machine& machine) const {
  return waiting_in_graphics(current_video_mode(machine));
}

bool KeyWaitWatch::waiting_in_graphics(uint8_t mode) const {
  return mode == kVideoModeVga640x480 && now_ms() - last_poll_ms_.load() < kKeyWaitLinger.count();
}

void TerminalTitleHint::update(bool waiting, std::string& out) {
  if (waiting == shown_) return;
  shown_ = waiting;
  if (waiting) {
    out += "\x1b[22;0t\x1b]2;";   // save the title, then set it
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
