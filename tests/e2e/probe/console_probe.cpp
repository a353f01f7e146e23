// A small program on the console, for the end-to-end tests: it writes texts
// at known places, shows its command text, waits for one key, shows it, and
// then raises error 53 with no trap armed, so the run ends in the fatal line.
#include <string>

#include "console/error.h"
#include "console/key_input.h"
#include "console/program_control.h"
#include "console/text_console.h"
#include "frontends/launcher.h"

namespace korvanta {
namespace {

// "Prüfprogramm für die Konsole" (ü 81h)
constexpr std::string_view kTitle =
    "Pr\x81"
    "fprogramm f\x81"
    "r die Konsole";
// "Bitte eine Taste drücken" (ü 81h)
constexpr std::string_view kPrompt =
    "Bitte eine Taste dr\x81"
    "cken";
constexpr char kDoubleLine = '\xCD';  // ═
constexpr uint16_t kProbeLabel = 12;

int probe(Machine& machine) {
  TextConsole console(machine);
  KeyInput keys(machine);
  ProgramControl control(machine, console);
  return control.run(0, [&](int) {
    console.set_colour(14, 1);
    console.clear_screen();
    console.write_text(kTitle);
    console.move_cursor(2, 1);
    console.write_text("[" + control.command_text() + "]");
    console.move_cursor(12, 30);
    console.write_text(kPrompt);
    console.move_cursor(25, 1);
    console.write_text(std::string(80, kDoubleLine));

    std::string key;
    while (key.empty()) key = keys.read_key();
    console.move_cursor(14, 30);
    console.write_text("Taste:");
    if (key.size() == 1) {
      console.write_text(key);
    } else {
      console.write_number(static_cast<uint8_t>(key[1]));
    }
    control.set_label(kProbeLabel);
    raise_error(error::kFileNotFound);
  });
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) {
  return korvanta::launch_program(argc, argv, {"console_probe", 32 * 1024}, korvanta::probe);
}
