#include "starter/starter_sequence.h"

#include "console/hand_over.h"
#include "starter/command_line.h"
#include "starter/error_screen.h"
#include "starter/installation_check.h"
#include "starter/machine_checks.h"
#include "starter/title_pictures.h"

namespace korvanta {

StarterSteps delivered_starter_steps() {
  StarterSteps steps;
  steps.show_title_pictures = [](Console& console, StarterTables& tables, StarterState& state) {
    show_title_pictures(console, tables.picture_buffer(), tables.palette_table(), state.current_file);
  };
  // The block already lies in the machine's hand-over area.
  steps.hand_over = [](Console& console, std::string_view module_name, const HandOverBlock&) {
    hand_over(console, module_name);
  };
  return steps;
}

int run_starter(Console& console, const StarterSteps& steps) {
  StarterTables tables;
  StarterState state;
  return console.program.run(0, [&](int) {
    // 1. Before the trap is armed, a shortage of memory is fatal.
    tables.reserve(console.machine(), kStarterProgramBytes);
    // 2. From here on every trappable error ends on the error screen.
    console.program.arm_error_trap([&] { show_error_screen(console, state); });
    // 3. The command line; bad M numbers raise 102.
    state.skipVgaCheck = read_starter_command_line(console.program.command_text(), state.block);
    // 4. Break keys, mouse driver, VGA adapter.
    run_machine_checks(console.interrupts, console.data, state);
    // 5. The ten installed files.
    check_installation(console.files, state.current_file);
    // 6. The title pictures.
    if (steps.show_title_pictures) steps.show_title_pictures(console, tables, state);
    // 7. Nothing of the tables goes along to the main module.
    tables.release();
    // 8. The hand-over; 9. nothing follows a successful one.
    state.current_file = kMainModuleName;
    store_hand_over_block(console.machine(), state.block);
    steps.hand_over(console, kMainModuleName, state.block);
  });
}

}  // namespace korvanta
