#include "frontends/modules/window_start.h"

#include "frontends/modules/window_module.h"

namespace korvanta {

std::unique_ptr<Frontend> make_window_frontend(Machine& machine, std::string& error) {
  std::string why;
  const WindowParts* parts = window_parts(why);
  if (parts == nullptr) {
    error = "the window frontend cannot start: " + why;
    return nullptr;
  }
  return parts->open_window_frontend(machine, error);
}

std::unique_ptr<SpeakerSink> open_sound_card(SpeakerSink* also, std::string& error) {
  if (!window_module_present()) return nullptr;
  std::string why;
  const WindowParts* parts = window_parts(why);
  if (parts == nullptr) {
    error = "the speaker stays silent: " + why;
    return nullptr;
  }
  return parts->open_sound_speaker(also, error);
}

}  // namespace korvanta
