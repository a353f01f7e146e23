// What a build with the web frontend adds to the frontends. The
// launcher reaches it only through this pointer, null in a build without
// the web frontend (CMake links one of two definitions of web_parts()).
#pragma once

#include <memory>
#include <string>

#include "platform/frontend.h"
#include "platform/machine.h"
#include "platform/speaker.h"

namespace korvanta {

struct WebParts {
  // The web server for the session's leading process, which also plays the
  // speaker to the page and hands every tone to `also`; null with `error`
  // set when it cannot start.
  std::unique_ptr<Frontend> (*make_web_frontend)(Machine& machine, SpeakerSink* also, std::string& error) = nullptr;
  // Around a hand-over's exec: the server stops and the page's listener is
  // passed to the new image; resumed should the exec fail. A joining
  // program's frontend is left alone.
  void (*suspend)(Frontend& frontend) = nullptr;
  void (*resume)(Frontend& frontend) = nullptr;
};

const WebParts& web_parts();

}  // namespace korvanta
