/*
 * Fades a picture by rewriting the adapter's colour registers, never its pixels. ReadPalette has
 * to fill the table first; each level is then worked out from those stored colours, not from what
 * the adapter shows, so rounding never builds up and black can be brought back to full colour.
 */
#include "starter/palette_fades.h"

#include "console/error.h"
#include "platform/bios/vga.h"

namespace korvanta {
namespace {

constexpr int kGreenCells = kFadedEntries;
constexpr int kBlueCells = 2 * kFadedEntries;

void require_whole_table(size_t cells) {
  if (cells < size_t{kPaletteTableCells}) raise_error(error::kInvalidArgument);
}

}  // namespace

void ReadPalette(Machine& machine, std::span<uint16_t> palette_table) {
  require_whole_table(palette_table.size());
  for (int entry = 0; entry < kFadedEntries; ++entry) {
    // Selecting the entry restarts the DAC's red, green, blue cycle, so the three reads must keep
    // this order.
    vga_port_write(machine, kPortDacReadIndex, static_cast<uint8_t>(entry));
    palette_table[entry] = vga_port_read(machine, kPortDacData);
    palette_table[kGreenCells + entry] = vga_port_read(machine, kPortDacData);
    palette_table[kBlueCells + entry] = vga_port_read(machine, kPortDacData);
  }
}

void WritePaletteScaled(Machine& machine, std::span<const uint16_t> palette_table, uint8_t level) {
  require_whole_table(palette_table.size());
  // Checked before the first port write, so a refused call leaves the colours unchanged.
  if (level > kFadeLevelFull) raise_error(error::kInvalidArgument);
  for (int entry = 0; entry < kFadedEntries; ++entry) {
    vga_port_write(machine, kPortDacWriteIndex, static_cast<uint8_t>(entry));
    // A red of 42 at level 31 goes out as 42 * 31 / 63 = 20.
    vga_port_write(machine, kPortDacData, scaled_intensity(palette_table[entry], level));
    vga_port_write(machine, kPortDacData, scaled_intensity(palette_table[kGreenCells + entry], level));
    vga_port_write(machine, kPortDacData, scaled_intensity(palette_table[kBlueCells + entry], level));
  }
}

void FadeOut(Machine& machine, std::span<const uint16_t> palette_table) {
  // The counter is signed: an unsigned one would wrap below 0 and never end the loop.
  for (int level = kFadeLevelFull; level >= 0; --level) {
    WritePaletteScaled(machine, palette_table, static_cast<uint8_t>(level));
  }
}

void FadeIn(Console& console, std::span<const uint16_t> palette_table) {
  for (int level = 0; level <= kFadeLevelFull; ++level) {
    WritePaletteScaled(console.machine(), palette_table, static_cast<uint8_t>(level));
    // 64 levels ask for 6.4 seconds in all, the last pause coming at full colour.
    console.pause_seconds(kFadeInStepSeconds);
  }
}

}  // namespace korvanta
