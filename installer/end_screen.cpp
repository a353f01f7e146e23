/*
 * Lays the closing band over the three bottom rows, waits for a key, then resets cursor and
 * colours and restores the break vectors, all before the call that ends the program.
 */
#include "installer/end_screen.h"

#include "installer/installer_screens.h"
#include "installer/installer_steps.h"
#include "installer/installer_texts.h"
#include "installer/key_waits.h"
#include "installer/machine_routines.h"

namespace korvanta {

void show_end_screen(Installer& installer) {
  Console& console = installer.console;
  console.program.set_label(label::kEndScreen);
  console.text.set_colour(kYellow, kBlue);
  write_at(console, 23, 1, frame_line(FrameLine::junction));
  write_at(console, 24, 1, frame_line(FrameLine::side));
  write_at(console, 25, 1, frame_line(FrameLine::bottom));
  console.text.set_colour(kYellow, kRed);
  write_at(console, 24, 2, texts::kPressAnyKey);

  any_key_wait(installer);

  console.text.move_cursor(23, 1);
  console.text.set_colour(kLightGrey, kBlack);
  // Has to precede end_program, which does not come back, or the break handling changed at
  // start-up would outlive the installer.
  restore_break_keys(console, installer.state);
  console.program.end_program();
}

}  // namespace korvanta
