// One user of an SDL subsystem (the window's video, the sound card's
// audio). SDL counts them; when the last one lets go, SDL is shut down
// whole, so that nothing of it stays behind (its hints, its event queue).
#pragma once

#include <SDL.h>

#include <string>

namespace korvanta {

class SdlUse {
 public:
  // Starts `subsystem` (SDL_INIT_VIDEO, SDL_INIT_AUDIO); false with `error`
  // set (SDL's reason after `what`) when SDL cannot.
  bool start(Uint32 subsystem, const std::string& what, std::string& error);
  ~SdlUse();

  SdlUse() = default;
  SdlUse(const SdlUse&) = delete;
  SdlUse& operator=(const SdlUse&) = delete;

 private:
  Uint32 subsystem_ = 0;
};

}  // namespace korvanta
