/*
 * Supplies the table with both SDL-backed factories set, one constant instance shared by every
 * caller.
 */
#include "frontends/window/sdl_parts.h"

#include "frontends/audio/sound_card_speaker.h"
#include "frontends/window/window_frontend.h"

namespace korvanta {

const SdlParts& sdl_parts() {
  static const SdlParts kParts{&make_window_frontend, &open_sound_card_speaker};
  return kParts;
}

}  // namespace korvanta
