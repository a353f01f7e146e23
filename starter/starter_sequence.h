// The starter's main sequence: tables, trap, command line, machine checks,
// installation check, title pictures, release, hand-over to KORVANTA.OVL.
// One straight run; any error after the trap is armed ends on the error
// screen.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/console.h"
#include "starter/starter_state.h"
#include "starter/starter_tables.h"

namespace korvanta {

// The main module the starter hands over to.
inline constexpr std::string_view kMainModuleName = "KORVANTA.OVL";
// The conventional memory the starter needs for itself before its tables:
// the size of its delivered program file.
inline constexpr uint32_t kStarterProgramBytes = 66009;

// The two steps that belong to other parts of the kit, so that a test can
// run the sequence in-process and see where it arrives.
struct StarterSteps {
  // Step 6, the title pictures; it sets state.current_file before each
  // picture file. Empty: the sequence goes straight on to step 7.
  std::function<void(Console&, StarterTables&, StarterState&)> show_title_pictures;
  // Step 8: replaces the starter by the module; returns only in a test.
  std::function<void(Console&, std::string_view module_name, const HandOverBlock&)> hand_over;
};

// The steps as the delivered starter runs them: the title pictures and the
// platform's hand-over.
StarterSteps delivered_starter_steps();

// Runs steps 1 to 9 on `console` and returns the exit status (0 on every
// way the starter ends). The starter numbers no steps: its location
// labels are all 0.
int run_starter(Console& console, const StarterSteps& steps);

}  // namespace korvanta
