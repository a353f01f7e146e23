// What the starter keeps from one step to the next: its program-wide
// variables, none of which survives the hand-over except the block.
#pragma once

#include <string>

#include "starter/hand_over_block.h"

namespace korvanta {

struct StarterState {
  HandOverBlock block;
  // The file the running step works on, for the error screen's file
  // messages; upper case, at most 12 characters.
  std::string current_file;
  // The V switch: no VGA check.
  bool skipVgaCheck = false;
  // Set once the three break-key vectors point at the do-nothing handler;
  // only from then on does the error screen set them back.
  bool keys_replaced = false;
};

}  // namespace korvanta
