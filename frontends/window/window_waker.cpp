#include "frontends/window/window_waker.h"

#include "platform/machine/machine_changes.h"

namespace korvanta {
namespace {

// Wakes the window's thread; carries nothing else.
constexpr Uint32 kWakeEvent = SDL_USEREVENT;

}  // namespace

void WindowWaker::start(Machine& machine) {
  machine_ = &machine;
  follower_ = std::thread([this] { follow_changes(); });
}

void WindowWaker::stop() {
  if (!follower_.joinable()) return;
  // The follower sleeps on the change signal; one more change wakes it.
  stopping_ = true;
  mark_machine_changed(*machine_);
  follower_.join();
}

void WindowWaker::wake() {
  if (pending_.exchange(true)) return;
  SDL_Event event{};
  event.type = kWakeEvent;
  SDL_PushEvent(&event);
}

bool WindowWaker::took(const SDL_Event& event) {
  if (event.type != kWakeEvent) return false;
  pending_ = false;
  return true;
}

void WindowWaker::follow_changes() {
  uint32_t seen = machine_change_sequence(*machine_);
  while (!stopping_) {
    if (!wait_for_machine_change(*machine_, seen, -1)) continue;
    if (stopping_) break;
    seen = machine_change_sequence(*machine_);
    wake();
    // A program writing the screen marks it many times a frame: one
    // wake-up a frame interval is enough; what came meanwhile wakes the
    // next at once.
    std::this_thread::sleep_for(kWindowFrameInterval);
  }
}

}  // namespace korvanta
