// Wakes the window's thread from its wait for SDL's events: from the other
// threads of the process (the program's key polls and pauses, a caller
// that waits for a frame) and from the machine's change signal, which a
// thread of its own waits on. At most one wake-up waits in SDL's queue.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr std::chrono::microseconds kWindowFrameInterval{14'286};  // 70 frames a second

class WindowWaker {
 public:
  // Starts following `machine`'s change signal (not owned; it must
  // outlive stop()).
  void start(Machine& machine);
  // Stops following it; call before the machine goes.
  void stop();
  ~WindowWaker() { stop(); }

  // Puts a wake-up into SDL's queue unless one waits there already.
  void wake();
  // True for the wake-up's event: the next wake() puts one again.
  bool took(const SDL_Event& event);

 private:
  void follow_changes();

  Machine* machine_ = nullptr;
  std::thread follower_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> pending_{false};
};

}  // namespace korvanta
