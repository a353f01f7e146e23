#include "installer/key_waits.h"

#include <string>

#include "installer/installation_end.h"
#include "installer/machine_routines.h"

namespace korvanta {

char wait_for_key(Installer& installer, std::string_view accepted) {
  Console& console = installer.console;
  // The user is being asked: whatever made the installer start over
  // before has not repeated itself unseen.
  installer.state.restarts_without_key_wait = 0;
  flush_type_ahead(console);
  for (;;) {
    const std::string key = console.keys.read_key();
    // The shift state is read after the key has been taken, so a key
    // counts as typed with Ctrl or Alt while either is still held.
    if (ctrl_or_alt_held(console)) continue;
    if (key.size() != 1) continue;
    if (accepted.empty() || accepted.find(key[0]) != std::string_view::npos) return key[0];
  }
}

void enter_esc_wait(Installer& installer) {
  if (wait_for_key(installer, {"\r\x1B", 2}) == kKeyEscape)
    end_installation(installer, InstallationEnd::declined_by_user);
}

void yes_no_wait(Installer& installer) {
  const char key = wait_for_key(installer, "JjNn");
  if (key == 'N' || key == 'n') end_installation(installer, InstallationEnd::declined_by_user);
}

void any_key_wait(Installer& installer) { wait_for_key(installer, {}); }

}  // namespace korvanta
