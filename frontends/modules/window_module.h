// The window frontend and the speaker through the sound card, which live in
// korvanta-window.so with SDL2 (host_module.h says where it is found). Only
// the session's leading process loads it, and only when it shows a window
// or plays the sound card; a build without SDL2 has no such module.
#pragma once

#include <memory>
#include <string>

#include "platform/bios/speaker.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_state.h"

namespace korvanta {

inline constexpr const char* kWindowModuleFile = "korvanta-window.so";
// Changes with the table below and with the shared machine's layout.
inline constexpr uint32_t kWindowPartsVersion = 1u << 24 | static_cast<uint32_t>(sizeof(MachineState));

struct WindowParts {
  // The window for the session's leading process; null with `error` set
  // when no font or no window can be had.
  std::unique_ptr<Frontend> (*open_window_frontend)(Machine& machine, std::string& error);
  // The speaker through the sound card; `also` (not owned, may be null)
  // hears every entry too. Null with `error` set when no device opens.
  std::unique_ptr<SpeakerSink> (*open_sound_speaker)(SpeakerSink* also, std::string& error);
};

// True when the module file is there; loads nothing.
bool window_module_present();

// The module's parts, loading it on the first call; null with `error` set
// (one plain line) when it is missing or cannot be loaded.
const WindowParts* window_parts(std::string& error);

}  // namespace korvanta
