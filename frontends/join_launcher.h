// The composition root of a program that only ever joins a running
// session: the starter as the kit delivers it (KORVANTA.EXE, a program
// module the command interpreter starts). It attaches to the machine its
// parent made and shows nothing itself: the session's leading process
// shows the screen, reads the keys and plays the sound. So it links no
// window, terminal renderer or picture library; of the headless frontend
// it keeps the key script and the text transcript.
#pragma once

#include <functional>

#include "frontends/launcher.h"
#include "platform/machine/machine.h"

namespace korvanta {

// Runs `body` on the session's machine, as launch_program does for a
// process that joins: the headless key script and transcript when the
// session is headless (graphics points get no PNG), the attached frontend
// otherwise, the speaker recording when KORVANTA_WAV asks for one. Without
// a session to join it runs nothing and returns kExitFailure with one line
// on stderr.
int join_program(int argc, char** argv, const ProgramImage& image, const std::function<int(Machine&)>& body);

}  // namespace korvanta
