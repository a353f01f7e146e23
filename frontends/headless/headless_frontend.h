// The complete stand-in for a person, for tests and pipes: keys from a key
// script, one handed over each time the program finds the keyboard buffer
// empty, and a transcript point before each key, at each pause of a second
// or more, and at the end.
#pragma once

#include <cstdint>
#include <deque>

#include "frontends/headless/key_names.h"
#include "frontends/headless/key_reader.h"
#include "frontends/headless/transcript.h"
#include "platform/machine/frontend.h"

namespace korvanta {

// A pause of this many BIOS ticks or more is a transcript point: the 18
// ticks of a one-second pause.
inline constexpr uint64_t kPausePointBiosTicks = 18;

class HeadlessFrontend : public Frontend {
 public:
  // Reads the key script from `key_descriptor` (not owned); keeps a
  // reference to `transcript`, which must outlive it.
  HeadlessFrontend(int key_descriptor, Transcript& transcript) : keys_(key_descriptor), transcript_(transcript) {}

  // Hands over the next key: the next character of a word being typed, or
  // the key the next word names. At the end of the script marks the
  // session's input as ended and returns false. Throws SessionEnded
  // (status 2) for a word that neither names a key nor can be typed.
  bool on_empty_poll(Machine& machine) override;
  void on_pause(Machine& machine, uint64_t pause_bios_ticks) override;
  // Writes the end point, once, and only in the session's first process
  // (or the image it handed over to): a command interpreter started in
  // between ends without ending the session.
  void on_program_end(Machine& machine) override;

 private:
  KeyReader keys_;
  // The rest of a word typed as its characters: a program that ends while
  // a word is half typed leaves the rest unread by anyone.
  std::deque<ScriptKey> typing_;
  Transcript& transcript_;
  bool ended_ = false;
};

// The exit status for a key script with a name that is no key.
inline constexpr int kExitBadKeyName = 2;

}  // namespace korvanta
