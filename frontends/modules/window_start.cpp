#include "frontends/modules/window_start.h"

#include <string_view>

#include "frontends/modules/window_module.h"

namespace korvanta {
namespace {

// The window module's parts; null with `error` set to `failure` and the
// reason when the module cannot be loaded.
const WindowParts* loaded_parts(std::string_view failure, std::string& error) {
  std::string why;
  const WindowParts* parts = window_parts(why);
  if (parts == nullptr) error = std::string(failure) + why;
  return parts;
}

}  // namespace

std::unique_ptr<Frontend> make_window_frontend(Machine& machine, std::string& error) {
  const WindowParts* parts = loaded_parts("the window frontend cannot start: ", error);
  if (parts == nullptr) return nullptr;
  return parts->open_window_frontend(machine, error);
}

std::unique_ptr<SpeakerSink> open_sound_card(SpeakerSink* also, std::string& error) {
  if (!window_module_present()) return nullptr;
  const WindowParts* parts = loaded_parts("the speaker stays silent: ", error);
  if (parts == nullptr) return nullptr;
  return parts->open_sound_speaker(also, error);
}

}  // namespace korvanta
