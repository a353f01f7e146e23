// What the launcher asks of the window module, in the words it uses: the
// window frontend for a process of the session, and the sound card.
#pragma once

#include <memory>
#include <string>

#include "platform/bios/speaker.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace korvanta {

// The window for the session's leading process, loaded from the window
// module. Null with `error` set when the module, a font or a window cannot
// be had.
std::unique_ptr<Frontend> make_window_frontend(Machine& machine, std::string& error);

// The speaker through the sound card; `also` (not owned, may be null)
// hears every entry too. Null when the build has no window module (`error`
// stays empty: there is nothing to say) or, with `error` set, when the
// module cannot be loaded or no device opens.
std::unique_ptr<SpeakerSink> open_sound_card(SpeakerSink* also, std::string& error);

}  // namespace korvanta
