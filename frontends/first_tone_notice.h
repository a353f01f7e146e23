// The line that says the speaker stays silent, said when the session first
// plays a tone and only once a session: a session that never sounds needs
// no word about its sound device. Passes every tone on to the recording.
#pragma once

#include <string>

#include "platform/bios/speaker.h"
#include "platform/machine/machine.h"

namespace korvanta {

class FirstToneNotice : public SpeakerSink {
 public:
  // `line` goes to stderr at the first tone unless the session said it
  // already; `also` (not owned, may be null) gets every tone. Refers to
  // `machine`, which must outlive it.
  FirstToneNotice(Machine& machine, std::string line, SpeakerSink* also)
      : machine_(machine), line_(std::move(line)), also_(also) {}

  void play(uint16_t divisor, uint64_t start_pit, uint64_t duration_pit) override;

 private:
  Machine& machine_;
  std::string line_;
  SpeakerSink* also_;
};

}  // namespace korvanta
