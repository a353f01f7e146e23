// The colour-table work around the title pictures: the colours the graphics
// mode set are kept in the palette table, then written back darkened to a
// fade level, so a picture can be drawn while the screen is black and
// brought up from black afterwards.
#pragma once

#include <cstdint>
#include <span>

#include "console/console.h"
#include "platform/machine/machine.h"

namespace korvanta {

// Colour-table entries the 16 colours of the 640x480 mode can reach.
inline constexpr int kFadedEntries = 64;
// The palette table: 64 red values, then 64 green, then 64 blue.
inline constexpr int kPaletteTableCells = 3 * kFadedEntries;
// Fade levels run from 0 (black) to 63 (the colours as read).
inline constexpr uint8_t kFadeLevelFull = 63;
// Each step of a fade-in is held this long.
inline constexpr double kFadeInStepSeconds = 0.1;

// One value of the palette table shown at `level`: the cell's low byte
// times level / 63, rounded down.
constexpr uint8_t scaled_intensity(uint16_t cell, uint8_t level) {
  return static_cast<uint8_t>((cell & 0xFF) * level / kFadeLevelFull);
}

// Reads colour-table entries 0-63 through ports 3C7h and 3C9h into cells
// i, 64 + i and 128 + i. The table must have at least 192 cells (error 5).
void ReadPalette(Machine& machine, std::span<uint16_t> palette_table);

// Writes entries 0-63 through ports 3C8h and 3C9h, each value scaled to
// `level` (0-63; error 5 above, as for a table shorter than 192 cells).
void WritePaletteScaled(Machine& machine, std::span<const uint16_t> palette_table, uint8_t level);

// The levels 63 down to 0, one after the other without a pause.
void FadeOut(Machine& machine, std::span<const uint16_t> palette_table);

// The levels 0 up to 63, each held for a pause of 0.1 seconds (two ticks).
void FadeIn(Console& console, std::span<const uint16_t> palette_table);

}  // namespace korvanta
