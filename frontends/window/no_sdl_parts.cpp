// The frontends of a build without SDL2: no window and no sound card.
#include "frontends/window/sdl_parts.h"

namespace korvanta {

const SdlParts& sdl_parts() {
  static const SdlParts kNone{};
  return kNone;
}

}  // namespace korvanta
