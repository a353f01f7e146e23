#include "platform/machine/startup_check.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/screen_reader.h"
#include "tests/support/test_machine.h"

namespace korvanta {
namespace {

// "Benötigt DOS #2.XX/3.XX" (ö)
constexpr std::string_view kDosTooOld = "Ben\x94tigt DOS #2.XX/3.XX";
// "Programm zu groß für RAM Bereich" (ß, ü)
constexpr std::string_view kTooLittleMemory = "Programm zu gro\xE1 f\x81r RAM Bereich";

// 640 KiB with everything below segment 1000h in use leaves 589824 bytes.
constexpr uint16_t kFreeSegment = 0x1000;
constexpr uint32_t kFreeBytes = 640 * 1024 - 0x10000;
constexpr uint8_t kScreenAttribute = 0x1E;

std::unique_ptr<Machine> make_machine(uint8_t dos_major, uint16_t memory_kb) {
  MachineSettings settings;
  settings.dos_major = dos_major;
  settings.memory_kb = memory_kb;
  auto machine = make_test_machine(settings);
  machine->state().program.next_free_segment = kFreeSegment;
  // A screen the program did not draw: its colours must survive the message.
  for (int cell = 0; cell < kTextRows * kTextColumns; ++cell) {
    machine->write8(text_cell_address(1 + cell / kTextColumns, 1 + cell % kTextColumns) + 1, kScreenAttribute);
  }
  return machine;
}

std::string read_row(const Machine& machine, int row, int column, size_t length) {
  return screen_text(machine, row, column, static_cast<int>(length));
}

void put_bios_cursor(Machine& machine, int row, int column) {
  machine.set_bda16(kBdaCursorPosition, static_cast<uint16_t>((row - 1) << 8 | (column - 1)));
}

struct StartCase {
  uint8_t dos_major;
  uint16_t memory_kb;
  uint32_t needed_bytes;
  std::string_view message;
};

constexpr StartCase kStarts[] = {
    {1, 640, 1000, kDosTooOld},
    {1, 640, 0xFFFFFFFF, kDosTooOld},  // the version is checked first
    {2, 640, kFreeBytes, ""},          // exactly what is free still fits
    {2, 640, kFreeBytes + 1, kTooLittleMemory},
    {5, 64, 1, kTooLittleMemory},  // nothing free above the program
    {3, 640, 0, ""},
};

TEST(StartupCheck, RefusesOldDosAndTooLittleMemoryWithOneMessageAtTheCursor) {
  for (const StartCase& start : kStarts) {
    SCOPED_TRACE(testing::Message() << "DOS " << int{start.dos_major} << ", " << start.memory_kb << " KiB, needs "
                                    << start.needed_bytes << " bytes");
    auto machine = make_machine(start.dos_major, start.memory_kb);
    put_bios_cursor(*machine, 3, 5);
    EXPECT_EQ(check_startup(*machine, start.needed_bytes), start.message);

    EXPECT_EQ(read_row(*machine, 3, 1, 4 + start.message.size() + 1), "    " + std::string(start.message) + " ");
    // No line end: the cursor stays on the row, right after the text.
    EXPECT_EQ(machine->bda16(kBdaCursorPosition), (2 << 8) | (4 + start.message.size()));
    for (size_t i = 0; i < start.message.size(); ++i) {
      EXPECT_EQ(machine->read8(text_cell_address(3, 5 + static_cast<int>(i)) + 1), kScreenAttribute);
    }
  }
}

TEST(StartupCheck, AMessageStartedNearTheBottomRightWrapsAndScrollsTheScreen) {
  auto machine = make_machine(2, 64);
  machine->write8(text_cell_address(1, 1), 'T');  // the top row scrolls away
  machine->write8(text_cell_address(2, 1), 'S');  // and this one moves to row 1
  put_bios_cursor(*machine, 25, 71);
  EXPECT_EQ(check_startup(*machine, 1), kTooLittleMemory);

  EXPECT_EQ(read_row(*machine, 1, 1, 1), "S");
  EXPECT_EQ(read_row(*machine, 24, 71, 10), kTooLittleMemory.substr(0, 10));
  // The 32-byte message: 10 bytes end row 24, the other 22 start row 25.
  EXPECT_EQ(read_row(*machine, 25, 1, 23), std::string(kTooLittleMemory.substr(10)) + " ");
  EXPECT_EQ(machine->read8(text_cell_address(25, 30) + 1), kScreenAttribute);
  EXPECT_EQ(machine->bda16(kBdaCursorPosition), (24 << 8) | 22);
}

}  // namespace
}  // namespace korvanta
