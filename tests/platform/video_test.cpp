/*
 * Checks mode setting, text cells, the cursor and the palette registers on machines with different
 * display adapters. A change made through one call is looked up both through its matching read
 * call and in the raw BIOS data area, text memory or VGA state, so the memory layout that DOS
 * programs rely on is checked too. A new machine is built for each adapter tried, so every test
 * begins in the power-on mode. Refused requests matter as much as accepted ones: they must leave
 * the earlier state standing.
 */
#include "platform/bios/video.h"

#include <gtest/gtest.h>

#include "platform/bios/vga_palette.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

std::unique_ptr<Machine> machine_with_adapter(Adapter adapter = Adapter::vga) {
  MachineSettings settings;
  settings.adapter = adapter;
  auto machine = make_test_machine(settings);
  return machine;
}

struct ModeCase {
  Adapter adapter;
  uint8_t mode;
  bool supported;
};
// Modes 2 and 3 belong to the colour adapters and 7 to the monochrome ones. Mode 0x12 is for VGA
// alone, and 0x13 is refused even there.
constexpr ModeCase kModes[] = {
    {Adapter::vga, 0x12, true},       {Adapter::ega, 0x12, false}, {Adapter::cga, 0x12, false},
    {Adapter::hercules, 0x12, false}, {Adapter::vga, 2, true},     {Adapter::ega, 3, true},
    {Adapter::cga, 2, true},          {Adapter::mda, 3, false},    {Adapter::hercules, 7, true},
    {Adapter::mda, 7, true},          {Adapter::vga, 7, false},    {Adapter::vga, 0x13, false},
};

TEST(Video, EachAdapterShowsOnlyItsModes) {
  for (const ModeCase& c : kModes) {
    auto machine = machine_with_adapter(c.adapter);
    EXPECT_EQ(set_video_mode(*machine, c.mode), c.supported) << "adapter " << int(c.adapter) << " mode " << int(c.mode);
    // A refused mode leaves the power-on mode in force: an MDA asked for mode 3 stays in 7, a CGA
    // asked for 0x12 stays in 3.
    uint8_t power_on_mode = adapter_is_monochrome(c.adapter) ? 7 : 3;
    EXPECT_EQ(current_video_mode(*machine), c.supported ? c.mode : power_on_mode)
        << "adapter " << int(c.adapter) << " mode " << int(c.mode);
  }
}

TEST(Video, TextModeSetClearsTheScreenAndHomesTheCursor) {
  auto machine = machine_with_adapter();
  // Everything the mode set has to put back is spoiled first: the last cell of the screen, the
  // cursor's place and shape, a palette register and a colour table value.
  write_text_cell(*machine, 24, 79, {'X', 0x1E});
  set_cursor_position(*machine, {12, 40});
  set_cursor_shape(*machine, 0x2000);
  machine->state().vga.attribute_palette[1] = 9;
  machine->state().vga.colour_table[1][2] = 0;

  ASSERT_TRUE(set_video_mode(*machine, 2));
  EXPECT_EQ(machine->bda8(kBdaVideoMode), 2);
  EXPECT_EQ(machine->bda16(kBdaVideoColumns), 80);
  // The data area holds the number of the last row, so 25 rows read as 24, and the 30 rows of mode
  // 0x12 further down read as 29.
  EXPECT_EQ(machine->bda8(kBdaVideoRows), 24);
  EXPECT_EQ(machine->bda16(kBdaCursorPosition), 0);
  EXPECT_EQ(cursor_shape(*machine), kCursorShapeColour);
  TextCell cell = read_text_cell(*machine, 24, 79);
  EXPECT_EQ(cell.character, ' ');
  EXPECT_EQ(cell.attribute, 0x07);
  // Both steps of the colour path go back to standard: register 1 points at entry 1 again, and the
  // blue of that entry is 42.
  EXPECT_EQ(machine->state().vga.attribute_palette[1], 1);
  EXPECT_EQ(machine->state().vga.colour_table[1][2], 42);
}

TEST(Video, GraphicsModeSetClearsThePlanes) {
  auto machine = machine_with_adapter();
  // The last visible byte of a plane, 80 * 480 - 1 = 38399, so clearing has to reach the end of
  // the picture.
  machine->state().vga.planes[3][38399] = 0xAA;
  ASSERT_TRUE(set_video_mode(*machine, 0x12));
  EXPECT_EQ(machine->state().vga.planes[3][38399], 0);
  EXPECT_EQ(machine->bda8(kBdaVideoRows), 29);
  EXPECT_EQ(text_memory_segment(*machine), kSegmentTextColour);
}

TEST(Video, ModeBitSevenKeepsTheScreen) {
  auto machine = machine_with_adapter();
  write_text_cell(*machine, 3, 4, {'K', 0x4F});
  // 0x82 is mode 2 with bit 7 set. The bit only asks for the contents to be kept, and the mode
  // reported afterwards is plain 2.
  ASSERT_TRUE(set_video_mode(*machine, 0x82));
  EXPECT_EQ(current_video_mode(*machine), 2);
  EXPECT_EQ(read_text_cell(*machine, 3, 4).character, 'K');
}

TEST(Video, RefusedModeChangesNothing) {
  auto machine = machine_with_adapter(Adapter::ega);
  write_text_cell(*machine, 0, 0, {'E', 0x1E});
  set_cursor_position(*machine, {5, 6});
  // The adapter has to be checked before anything is cleared, or the cell and the cursor would be
  // lost although the call fails.
  EXPECT_FALSE(set_video_mode(*machine, 0x12));
  EXPECT_EQ(read_text_cell(*machine, 0, 0).character, 'E');
  EXPECT_EQ(cursor_position(*machine).row, 5);
  EXPECT_EQ(cursor_position(*machine).column, 6);
}

TEST(Video, MonochromeTextLivesAtB000) {
  auto machine = machine_with_adapter(Adapter::hercules);
  EXPECT_EQ(text_memory_segment(*machine), kSegmentTextMono);
  write_text_cell(*machine, 1, 2, {'M', 0x70});
  // A cell takes two bytes, the character and then its attribute, so row 1, column 2 lies at 2 *
  // (80 + 2) = 164.
  uint32_t address = Machine::linear(kSegmentTextMono, 2 * (80 + 2));
  EXPECT_EQ(machine->read8(address), 'M');
  EXPECT_EQ(machine->read8(address + 1), 0x70);
  EXPECT_EQ(cursor_shape(*machine), kCursorShapeMono);
}

TEST(Video, CursorLiesInTheBiosDataAreaColumnFirst) {
  auto machine = machine_with_adapter();
  set_cursor_position(*machine, {23, 79});
  // Row and column share one little-endian word with the row in the high byte: row 23, column 79
  // is 0x174F, so 79 comes first in memory.
  EXPECT_EQ(machine->bda8(kBdaCursorPosition), 79);
  EXPECT_EQ(machine->bda8(kBdaCursorPosition + 1), 23);
  set_cursor_shape(*machine, 0x0D0E);
  EXPECT_EQ(machine->bda8(kBdaCursorShape), 0x0E);      // end line
  EXPECT_EQ(machine->bda8(kBdaCursorShape + 1), 0x0D);  // start line
}

TEST(Video, CellsOutsideTheScreenAreNeitherReadNorWritten) {
  auto machine = machine_with_adapter();
  // Offset 4000 is the first byte behind the 25 rows, where a write to row 25, column 0 would land
  // without a range check.
  uint32_t after_screen = Machine::linear(kSegmentTextColour, 2 * 80 * 25);
  machine->write8(after_screen, 0x55);
  write_text_cell(*machine, 25, 0, {'Z', 0x1E});
  write_text_cell(*machine, 0, 80, {'Z', 0x1E});
  write_text_cell(*machine, -1, 0, {'Z', 0x1E});
  EXPECT_EQ(machine->read8(after_screen), 0x55);
  // Column 80 of row 0 has the same address as column 0 of row 1, so a missing column check would
  // put the Z here.
  EXPECT_EQ(machine->read8(Machine::linear(kSegmentTextColour, 2 * 80)), ' ');
  EXPECT_EQ(read_text_cell(*machine, 25, 0).character, ' ');
}

TEST(Video, PaletteRegistersExistOnlyOnEgaAndVga) {
  const std::array<uint8_t, 16> grey = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  for (Adapter adapter : {Adapter::vga, Adapter::ega, Adapter::cga, Adapter::mda}) {
    auto machine = machine_with_adapter(adapter);
    bool has_registers = adapter == Adapter::vga || adapter == Adapter::ega;
    EXPECT_EQ(set_palette_registers(*machine, grey, 4), has_registers) << int(adapter);
    // Register 6 normally holds 20, and adapters without registers must keep that value when the
    // call returns false.
    EXPECT_EQ(machine->state().vga.attribute_palette[6], has_registers ? 7 : 20) << int(adapter);
    EXPECT_EQ(machine->state().vga.border, has_registers ? 4 : 0) << int(adapter);
    // Resetting gives the standard values on every adapter in the list, whether or not the call
    // before it took effect.
    set_standard_palette_registers(*machine);
    EXPECT_EQ(machine->state().vga.attribute_palette[6], 20) << int(adapter);
    EXPECT_EQ(machine->state().vga.border, 0) << int(adapter);
  }
}

}  // namespace
}  // namespace korvanta
