#include "platform/machine/screen_snapshot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "platform/bios/screen_write.h"
#include "platform/bios/vga.h"
#include "platform/machine/machine_changes.h"
#include "platform/machine/monotonic_clock.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

std::unique_ptr<Machine> real_time_machine() { return make_test_machine(MachineSettings{}, ClockMode::real); }

// Fills every cell with `character` and puts the cursor on row `character`
// % 25: one operation, as a clear screen is.
void fill_screen(Machine& machine, uint8_t character) {
  ScreenWrite write(machine);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) write_text_cell(machine, row, column, {character, 0x1F});
  }
  set_cursor_position(machine, {static_cast<uint8_t>(character % kTextRows), 0});
}

// True when every cell and the cursor belong to the same fill.
bool one_fill(const ScreenSnapshot& snapshot) {
  const uint8_t character = snapshot.character(0, 0);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      if (snapshot.character(row, column) != character) return false;
    }
  }
  return snapshot.cursor.row == character % kTextRows;
}

TEST(ScreenReader, ACopyNeverShowsHalfOfAWrite) {
  auto machine = real_time_machine();
  ASSERT_TRUE(machine);
  fill_screen(*machine, 'A');
  std::atomic<bool> stop{false};
  std::thread program([&] {
    for (uint8_t character = 'A'; !stop.load();
         character = static_cast<uint8_t>(character == 'Z' ? 'A' : character + 1)) {
      fill_screen(*machine, character);
      // A program pauses between screens (a key wait, a tick); one that
      // never does is copied as it is once the reader's patience ends.
      std::this_thread::sleep_for(std::chrono::microseconds(10));
    }
  });
  auto snapshot = std::make_unique<ScreenSnapshot>();
  ScreenReader reader;
  // A reader waits up to 100 ms for a write in progress, then takes the
  // screen as it is: a loaded host may keep the writer off the processor
  // that long, so only a half-written copy taken sooner is a fault.
  constexpr int64_t kGraceNs = 100'000'000;
  int torn = 0;
  int waited_out = 0;
  for (int copy = 0; copy < 2000; ++copy) {
    const int64_t start = monotonic_ns();
    reader.take(*machine, *snapshot);
    if (monotonic_ns() - start >= kGraceNs) {
      ++waited_out;
    } else if (!one_fill(*snapshot)) {
      ++torn;
    }
  }
  stop.store(true);
  program.join();
  EXPECT_EQ(torn, 0);
  // Waiting out the grace is what a stalled writer costs, not each copy's way.
  EXPECT_LT(waited_out, 100);
}

TEST(ScreenReader, TheCopyHasTheModeCursorColoursAndInGraphicsThePlanes) {
  auto machine = real_time_machine();
  ASSERT_TRUE(machine);
  set_cursor_position(*machine, {24, 79});
  set_cursor_shape(*machine, 0x0B0C);
  write_text_cell(*machine, 24, 79, {'Z', 0x4E});
  auto snapshot = std::make_unique<ScreenSnapshot>();
  ScreenReader reader;
  reader.take(*machine, *snapshot);
  EXPECT_EQ(snapshot->mode, kVideoModeTextColour80);
  EXPECT_EQ(snapshot->cursor.row, 24);
  EXPECT_EQ(snapshot->cursor.column, 79);
  EXPECT_EQ(snapshot->cursor_shape, 0x0B0C);
  EXPECT_EQ(snapshot->character(24, 79), 'Z');
  EXPECT_EQ(snapshot->attribute(24, 79), 0x4E);
  EXPECT_EQ(snapshot->vga.attribute_palette[6], 20);
  EXPECT_EQ(snapshot->change_sequence, machine_change_sequence(*machine));

  ASSERT_TRUE(set_video_mode(*machine, kVideoModeVga640x480));
  vga_memory_write(*machine, 80 * 479 + 79, 0x81);
  vga_port_write(*machine, kPortDacWriteIndex, 1);
  for (int part : {10, 20, 30}) vga_port_write(*machine, kPortDacData, static_cast<uint8_t>(part));
  reader.take(*machine, *snapshot);
  EXPECT_EQ(snapshot->mode, kVideoModeVga640x480);
  for (int plane = 0; plane < kPlaneCount; ++plane) EXPECT_EQ(snapshot->vga.planes[plane][80 * 479 + 79], 0x81);
  EXPECT_EQ(snapshot->vga.colour_table[1][0], 10);
  EXPECT_EQ(snapshot->vga.colour_table[1][2], 30);
}

// A program killed in the middle of a write leaves the count odd; the
// frontend still gets its copies, the first after a short wait, the
// following ones at once, and the next program's write finishes the count.
TEST(ScreenReader, AWriterKilledMidWriteDelaysTheCopyOnlyOnce) {
  auto machine = real_time_machine();
  ASSERT_TRUE(machine);
  pid_t child = start_session_child(machine->descriptor(), [](Machine& attached) {
    ScreenWrite write(attached);
    write_text_cell(attached, 0, 0, {'K', 0x07});
    for (;;) pause();
  });
  ASSERT_GE(child, 0);
  const uint32_t cell = Machine::linear(kSegmentTextColour, 0);
  while (machine->state().screen_writes.load() % 2 == 0 || machine->read8(cell) != 'K') std::this_thread::yield();
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);

  auto snapshot = std::make_unique<ScreenSnapshot>();
  ScreenReader reader;
  int64_t start = monotonic_ns();
  reader.take(*machine, *snapshot);
  EXPECT_LT(monotonic_ns() - start, 1'000'000'000);
  EXPECT_EQ(snapshot->character(0, 0), 'K') << "the screen as the killed program left it";
  start = monotonic_ns();
  for (int copy = 0; copy < 10; ++copy) reader.take(*machine, *snapshot);
  EXPECT_LT(monotonic_ns() - start, 15'000'000) << "each copy waited again for the dead writer";

  fill_screen(*machine, 'B');
  EXPECT_EQ(machine->state().screen_writes.load() % 2, 0u);
  reader.take(*machine, *snapshot);
  EXPECT_TRUE(one_fill(*snapshot));
  EXPECT_TRUE(ScreenReader::unwritten_since(*machine, *snapshot)) << "the killed writer's count, finished since";
}

// A copy stays the screen until the next write of any kind begins: a cell,
// the cursor, a colour, the mode. Other changes of the machine (a tone)
// leave it the screen.
TEST(ScreenReader, ACopyIsTheScreenUntilTheNextWrite) {
  auto machine = real_time_machine();
  ASSERT_TRUE(machine);
  auto snapshot = std::make_unique<ScreenSnapshot>();
  ScreenReader reader;
  const std::pair<const char*, std::function<void(Machine&)>> writes[] = {
      {"a cell",
       [](Machine& m) {
         write_text_cell(m, 3, 4, {'x', 0x07});
       }},
      {"the cursor",
       [](Machine& m) {
         set_cursor_position(m, {5, 6});
       }},
      {"its shape", [](Machine& m) { set_cursor_shape(m, 0x0607); }},
      {"a colour",
       [](Machine& m) {
         vga_port_write(m, kPortDacWriteIndex, 2);
         for (int part : {1, 2, 3}) vga_port_write(m, kPortDacData, static_cast<uint8_t>(part));
       }},
      {"the mode", [](Machine& m) { set_video_mode(m, kVideoModeTextColour80); }},
  };
  for (const auto& [name, write] : writes) {
    reader.take(*machine, *snapshot);
    EXPECT_TRUE(ScreenReader::unwritten_since(*machine, *snapshot)) << name;
    mark_machine_changed(*machine);
    EXPECT_TRUE(ScreenReader::unwritten_since(*machine, *snapshot)) << name << ": a change that is no write";
    write(*machine);
    EXPECT_FALSE(ScreenReader::unwritten_since(*machine, *snapshot)) << name;
  }
}

}  // namespace
}  // namespace korvanta
