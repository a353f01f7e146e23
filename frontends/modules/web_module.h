// The web frontend, which lives in korvanta-web.so (host_module.h says
// where it is found) with the page, its server and the page's listener.
// Only the session's leading process loads it, and only when it serves a
// page; the programs that join a session never map it, and no program
// carries its code. A build with KORVANTA_WEB off has no such module.
#pragma once

#include <memory>
#include <string>

#include "platform/bios/speaker.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_state.h"

namespace korvanta {

inline constexpr const char* kWebModuleFile = "korvanta-web.so";
// Changes with the table below and with the shared machine's layout.
inline constexpr uint32_t kWebPartsVersion = 1u << 24 | static_cast<uint32_t>(sizeof(MachineState));

struct WebParts {
  // The web server for the session's leading process, which also plays the
  // speaker to the page and hands every tone to `also`; null with `error`
  // set when it cannot start.
  std::unique_ptr<Frontend> (*make_web_frontend)(Machine& machine, SpeakerSink* also, std::string& error);
  // Around a hand-over's exec: the server stops and the page's listener is
  // passed to the new image; resumed should the exec fail.
  void (*suspend)(Frontend& frontend);
  void (*resume)(Frontend& frontend);
};

// True when the module file is there; loads nothing.
bool web_module_present();

// The module's parts, loading it on the first call; null with `error` set
// (one plain line) when it is missing or cannot be loaded.
const WebParts* web_parts(std::string& error);

}  // namespace korvanta
