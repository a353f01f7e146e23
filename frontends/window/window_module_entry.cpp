// The entry of korvanta-window.so: the window frontend and the sound card.
#include "frontends/audio/sound_card_speaker.h"
#include "frontends/modules/host_module.h"
#include "frontends/modules/window_module.h"
#include "frontends/window/window_frontend.h"

extern "C" __attribute__((visibility("default"))) const void* korvanta_module_parts(uint32_t interface_version) {
  static const korvanta::WindowParts kParts{&korvanta::open_window_frontend, &korvanta::open_sound_card_speaker};
  return interface_version == korvanta::kWindowPartsVersion ? &kParts : nullptr;
}
