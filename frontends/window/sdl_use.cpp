#include "frontends/window/sdl_use.h"

namespace korvanta {

bool SdlUse::start(Uint32 subsystem, const std::string& what, std::string& error) {
  // The program keeps its own signals: Ctrl-C in the shell that started
  // it ends it, as it does without SDL.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(subsystem) != 0) {
    error = what + SDL_GetError();
    if (SDL_WasInit(0) == 0) SDL_Quit();
    return false;
  }
  subsystem_ = subsystem;
  return true;
}

SdlUse::~SdlUse() {
  if (subsystem_ == 0) return;
  SDL_QuitSubSystem(subsystem_);
  if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace korvanta
