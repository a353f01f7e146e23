// Keeps stderr quiet while SDL tries its drivers: the libraries below it
// (ALSA without a sound card, Wayland without a session) print complaints
// of their own, where the kit says one plain line. Only for the moment of
// starting up, when no other thread of the program writes to stderr.
#pragma once

namespace korvanta {

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace korvanta
