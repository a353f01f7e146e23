// The writer side of the screen's sequence count (the rule is written in
// platform/machine/machine_state.h): each operation of the running program that
// changes what a frontend shows is one ScreenWrite, from its first store
// to its last. Nested ones (a text write that stores many cells) count as
// the outermost one only, so a whole operation is one change: the count is
// odd while it runs, and when it ends the count moves on and the machine is
// marked changed, once.
#pragma once

#include "platform/machine/machine.h"

namespace korvanta {

class ScreenWrite {
 public:
  explicit ScreenWrite(Machine& machine);
  ~ScreenWrite();
  ScreenWrite(const ScreenWrite&) = delete;
  ScreenWrite& operator=(const ScreenWrite&) = delete;

 private:
  Machine& machine_;
};

}  // namespace korvanta
