// Says what the program waits for where its own screen cannot: a title
// picture in the graphics mode carries no text, so while a program polls
// for a key there, the terminal's title and the window's title say that a
// key goes on. The DOS screens themselves stay as the programs draw them.
//
// Whichever program of the session waits (the leading process, or a
// program the interpreter started, such as KORVANTA.EXE from the batch
// file), its polls are noted in the shared machine, and the leading
// process's frontend, which owns the title, shows the hint.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine/machine.h"

namespace korvanta {

inline constexpr std::string_view kKeyWaitTitle = "KORVANTA - press a key to go on";
inline constexpr std::string_view kPlainTitle = "KORVANTA";

// A program polls many times a second while it waits; a wait counts as
// over once no empty poll came for this long.
inline constexpr std::chrono::milliseconds kKeyWaitLinger{300};

// Told of each empty poll by the program's thread, in whichever process of
// the session it runs; asked by the leading process's frontend.
class KeyWaitWatch {
 public:
  // Notes an empty key poll. The first poll of a wait in the graphics mode
  // marks the machine changed, which wakes the frontend that shows the title.
  void polled(Machine& machine);
  // True while a program of the session waits for a key in the 640x480
  // graphics mode. Reads the mode from the machine itself, so only where no
  // program writes it meanwhile (a test, the program's own thread).
  bool waiting_in_graphics(const Machine& machine) const;
  // The same where BIOS video mode `mode` is the mode, as a copy of the
  // screen says it: what a frontend's thread asks.
  bool waiting_in_graphics(const Machine& machine, uint8_t mode) const;
};

// The terminal's side: xterm's title sequences (OSC 2), the title before
// saved on the terminal's title stack and put back afterwards.
class TerminalTitleHint {
 public:
  // Appends what changes the title to `waiting`'s; nothing when it says so already.
  void update(bool waiting, std::string& out);

 private:
  bool shown_ = false;
};

}  // namespace korvanta
