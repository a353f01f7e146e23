// What a build with SDL2 adds to the frontends: the window frontend and
// the speaker through the sound card. The launcher reaches them only
// through these pointers, which are null in a build without SDL2 (CMake
// links one of two definitions of sdl_parts()), so frontends/ builds
// either way.
#pragma once

#include <memory>
#include <string>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace korvanta {

struct SdlParts {
  // The window frontend for a process of the session (the window itself
  // for the leading process); null with `error` set when it cannot start.
  std::unique_ptr<Frontend> (*make_window_frontend)(Machine& machine, bool leads_session,
                                                    std::string& error) = nullptr;
  // The speaker through the sound card; `also` (not owned, may be null)
  // hears every entry too. Null with `error` set when no device opens.
  std::unique_ptr<SpeakerSink> (*open_sound_speaker)(SpeakerSink* also, std::string& error) = nullptr;
};

const SdlParts& sdl_parts();

}  // namespace korvanta
