/*
 * Counts how often an operation signals that the machine has changed, and checks the screen-write
 * count beside it. The table pairs operations with the marks they should make, and a last test
 * looks inside a nested write. The write count rises when the outermost ScreenWrite opens and
 * again when it closes, so an odd value means a write is in progress; the change mark comes only
 * at the close.
 */
#include "platform/bios/screen_write.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/bios/interrupts.h"
#include "platform/bios/tone_queue.h"
#include "platform/bios/vga.h"
#include "platform/bios/video.h"
#include "platform/dos/dos_string_output.h"
#include "platform/machine/clock.h"
#include "platform/machine/machine_changes.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

std::unique_ptr<Machine> virtual_machine() { return make_test_machine(); }

// AH holds the function and AL the subfunction: 1001h is function 10h, subfunction 01h, which
// takes the border colour from BH, so a BX of 0300h sets colour 3.
void call_video(Machine& machine, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers registers;
  registers.ax = ax;
  registers.bx = bx;
  registers.cx = cx;
  registers.dx = dx;
  call_interrupt(machine, kVectorVideo, registers);
}

struct WriterCase {
  const char* what;
  std::function<void(Machine&)> operation;
  uint32_t changes;  // marks of the machine's change signal it makes
};

// Each writer of what a frontend shows marks the machine changed once per
// operation, however many bytes it stores; reading and the clock do not.
const WriterCase kWriters[] = {
    {"mode set", [](Machine& m) { set_video_mode(m, kVideoModeVga640x480); }, 1},
    {"cursor move",
     [](Machine& m) {
       set_cursor_position(m, {3, 4});
     },
     1},
    {"cursor shape", [](Machine& m) { set_cursor_shape(m, 0x2000); }, 1},
    {"one cell",
     [](Machine& m) {
       write_text_cell(m, 1, 1, {'A', 0x1E});
     },
     1},
    {"palette registers", [](Machine& m) { set_standard_palette_registers(m); }, 1},
    {"colour table entry by the ports (three port writes)",
     [](Machine& m) {
       // Four port writes make three marks: choosing entry 5 alters no colour yet, while each of
       // the three parts counts by itself.
       vga_port_write(m, kPortDacWriteIndex, 5);
       for (int part = 0; part < 3; ++part) vga_port_write(m, kPortDacData, 63);
     },
     3},
    {"a byte of the planes", [](Machine& m) { vga_memory_write(m, 100, 0xFF); }, 1},
    {"a plane line", [](Machine& m) { vga_memory_write_line(m, 80, std::vector<uint8_t>(kPlaneLineBytes, 0xFF)); }, 1},
    {"map mask only", [](Machine& m) { vga_port_write(m, kPortSequencerData, 0x0F); }, 0},
    {"80 characters through DOS", [](Machine& m) { dos_write_console(m, std::string(80, 'x')); }, 1},
    {"border through interrupt 10h", [](Machine& m) { call_video(m, 0x1001, 0x0300); }, 1},
    {"colour entry through interrupt 10h", [](Machine& m) { call_video(m, 0x1010, 7, 0x3F3F, 0x3F00); }, 1},
    {"reading a colour entry", [](Machine& m) { call_video(m, 0x1015, 7); }, 0},
    {"reading the mode", [](Machine& m) { call_video(m, 0x0F00); }, 0},
    {"a tone", [](Machine& m) { ToneQueue(m).push(1492, 144); }, 1},
    {"the clock's ticks",
     [](Machine& m) {
       // A mark for each tick would signal a change about 18 times a second with nothing new to
       // show.
       Clock clock(m);
       clock.wait_next_bios_tick();
       clock.refresh_bios_tick_count();
     },
     0},
};

TEST(ScreenWrite, EachWriterMarksTheMachineChangedOncePerOperation) {
  for (const WriterCase& c : kWriters) {
    // A fresh machine for each row keeps the graphics mode set by the first from reaching the text
    // rows after it.
    auto machine = virtual_machine();
    ASSERT_TRUE(machine);
    const uint32_t before = machine_change_sequence(*machine);
    c.operation(*machine);
    EXPECT_EQ(machine_change_sequence(*machine) - before, c.changes) << c.what;
    // An odd count left behind would make a ScreenReader wait for a writer that has already
    // finished.
    EXPECT_EQ(machine->state().screen_writes.load() % 2, 0u) << c.what << " left a write open";
  }
}

TEST(ScreenWrite, NestedWritesAreOneChangeAndTheCountIsOddInside) {
  auto machine = virtual_machine();
  ASSERT_TRUE(machine);
  const uint32_t changes = machine_change_sequence(*machine);
  const uint32_t count = machine->state().screen_writes.load();
  {
    // The cell writes and the cursor move below would each make a mark on their own. Inside this
    // scope they add nothing to either count: from 4, the write count reads 5 throughout and 6
    // after the closing brace.
    ScreenWrite outer(*machine);
    for (int column = 0; column < kTextColumns; ++column) write_text_cell(*machine, 0, column, {'-', 7});
    set_cursor_position(*machine, {1, 0});
    EXPECT_EQ(machine->state().screen_writes.load(), count + 1);
    EXPECT_EQ(machine_change_sequence(*machine), changes) << "marked before the operation ended";
  }
  EXPECT_EQ(machine->state().screen_writes.load(), count + 2);
  EXPECT_EQ(machine_change_sequence(*machine), changes + 1);
}

}  // namespace
}  // namespace korvanta
