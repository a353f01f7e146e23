#include "frontends/first_tone_notice.h"

#include <unistd.h>

namespace korvanta {

void FirstToneNotice::play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) {
  // A silence is no tone: the session has not sounded yet.
  if (divisor != 0 && machine_.state().session.sound_notice_said.exchange(1) == 0) {
    const std::string text = line_ + "\n";
    // One write of a short line, so it never interleaves; the tone queue is
    // locked meanwhile, and a line to stderr does not keep it long.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  }
  if (also_ != nullptr) also_->play(divisor, start_pit, duration_pit);
}

}  // namespace korvanta
