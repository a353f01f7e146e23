// A small program that hands over, for the end-to-end tests: it draws a
// screen, fills the hand-over block as the starter does (the M defaults and
// the three break vectors it found, which it then replaces), opens DATEN.TXT as file 1 and reads its
// first six bytes, and hands over to the module its command text names
// first. "/G" after the name hands over from the graphics mode. A refused
// hand-over shows "Fehler" and the number.
#include <string>

#include "console/console.h"
#include "console/dos_vector_calls.h"
#include "console/hand_over.h"
#include "console/interrupt_calls.h"
#include "frontends/launcher.h"

namespace korvanta {
namespace {

// "Übergabe-Prüfung" (Ü 9Ah, ü 81h)
constexpr std::string_view kTitle =
    "\x9A"
    "bergabe-Pr\x81"
    "fung";
constexpr char kDoubleLine = '\xCD';  // ═
constexpr int kBytesReadBefore = 6;

void put16(uint8_t* block, int offset, int16_t value) {
  block[offset] = static_cast<uint8_t>(value);
  block[offset + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

void put32(uint8_t* block, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
}

// The M defaults, and each break vector as DOS function 35h gives it, each
// half sign-extended; then the vectors lead to a do-nothing handler in the
// program's data, as the starter leaves them.
void fill_block(Console& console) {
  Machine& machine = console.machine();
  uint8_t* block = machine.state().hand_over_block;
  put16(block, 0, 10);
  put16(block, 2, 20);
  put16(block, 4, 0);
  put16(block, 6, 1);
  InterruptCalls& calls = console.interrupts;
  const uint16_t do_nothing = console.data.program_data_offset(1);
  console.data.write_byte(do_nothing, kOpcodeIret);
  int offset = 8;
  for (uint8_t vector : {kVectorCtrlC, kVectorCtrlBreak, kVectorPrintScreen}) {
    const Machine::FarPointer old = get_vector_through_dos(calls, vector);
    put32(block, offset, static_cast<int16_t>(old.segment));
    put32(block, offset + 4, static_cast<int16_t>(old.offset));
    offset += 8;
    set_vector_through_dos(calls, vector, {console.data.segment(), do_nothing});
  }
}

int probe(Machine& machine) {
  Console console(machine);
  return console.program.run(0, [&](int) {
    console.program.arm_error_trap([&] {
      console.text.move_cursor(10, 1);
      console.text.write_text("Fehler " + std::to_string(console.program.error_number()));
      console.program.end_program();
    });
    console.text.set_colour(14, 1);
    console.text.clear_screen();
    console.text.write_text(kTitle);
    const std::string command = console.program.command_text();
    console.text.move_cursor(3, 1);
    console.text.write_text("[" + command + "]");
    console.text.move_cursor(25, 1);
    console.text.write_text(std::string(80, kDoubleLine));
    fill_block(console);
    console.files.open_file(1, "DATEN.TXT", FileMode::binary);
    console.files.read_bytes(1, kBytesReadBefore);
    const std::string module = command.substr(0, command.find(' '));
    if (command.find("/G") != std::string::npos) console.text.set_display_mode(DisplayMode::vga_graphics);
    hand_over(console, module);
  });
}

}  // namespace
}  // namespace korvanta

int main(int argc, char** argv) { return korvanta::launch_program(argc, argv, {"hand_over_probe"}, korvanta::probe); }
