// The VGA's graphics side as programs reach it: the sequencer's map mask,
// the colour table (DAC) ports and the four planes behind segment A000h, and
// the picture those planes show in the 640x480 16-colour mode.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "platform/machine/machine.h"

namespace korvanta {

// Bytes of one scan line in one plane: 640 pixels, 8 a byte.
inline constexpr int kPlaneLineBytes = kGraphicsWidth / 8;
// Bytes render_rgb fills: 640x480 pixels of red, green, blue.
inline constexpr int kRenderRgbBytes = kGraphicsWidth * kGraphicsHeight * 3;

// An OUT to one of the VGA's ports:
// 3C4h selects a sequencer register, 3C5h writes it (only the map mask,
// index 2, is kept; its low four bits enable planes 0-3);
// 3C7h sets the colour table's read index, 3C8h its write index, each
// starting over at red; 3C9h takes red, green, blue in turn (6 bits each)
// and stores the entry after the third, then moves to the next entry.
// Other ports are not the VGA's and are ignored.
void vga_port_write(Machine& machine, uint16_t port, uint8_t value);

// The same for the sequencer's two ports only, inline: a writer that
// changes the map mask for every plane line (a title picture) does so
// without a call.
inline void vga_sequencer_write(Machine& machine, uint16_t port, uint8_t value) {
  VgaState& vga = machine.state().vga;
  if (port == kPortSequencerIndex) {
    vga.sequencer_index = value;
  } else if (port == kPortSequencerData && vga.sequencer_index == kSequencerMapMask) {
    vga.map_mask = static_cast<uint8_t>(value & kMapMaskPlanes);
  }
}

// An IN from one of the VGA's ports: 3C4h gives the selected index, 3C5h
// the map mask, 3C8h the write index, 3C9h the next of red, green, blue of
// the read entry, moving to the next entry after blue. Registers and ports
// the machine does not keep (other sequencer registers, the colour table's
// state at 3C7h, ports that are not the VGA's) read FFh.
uint8_t vga_port_read(Machine& machine, uint16_t port);

// A byte written to A000:offset lands in each plane the map mask enables.
void vga_memory_write(Machine& machine, uint16_t offset, uint8_t value);
// The same for `bytes` written one after another from A000:offset, the
// offset wrapping at the end of the 64 KiB segment: one call for a whole
// plane line instead of one per byte.
void vga_memory_write_line(Machine& machine, uint16_t offset, std::span<const uint8_t> bytes);

// Plane `plane` takes the plane line `line` at A000:offset, the offset
// wrapping at the end of the segment. Marks no change of the screen itself:
// for a writer of many lines that holds one ScreenWrite around all of them
// (a title picture), where a mark per line only costs. Inline, as such a
// writer calls it for every line.
inline void vga_plane_write_line(VgaState& vga, int plane, uint16_t offset,
                                 std::span<const uint8_t, kPlaneLineBytes> line) {
  uint8_t* const bytes = vga.planes[plane];
  if (offset <= kPlaneBytes - kPlaneLineBytes) [[likely]] {
    std::memcpy(bytes + offset, line.data(), kPlaneLineBytes);
    return;
  }
  const auto before_wrap = static_cast<size_t>(kPlaneBytes - offset);
  std::memcpy(bytes + offset, line.data(), before_wrap);
  std::memcpy(bytes, line.data() + before_wrap, kPlaneLineBytes - before_wrap);
}

// The same line into every plane the map mask enables.
inline void vga_planes_write_line(VgaState& vga, uint16_t offset, std::span<const uint8_t, kPlaneLineBytes> line) {
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if ((vga.map_mask & (1 << plane)) != 0) vga_plane_write_line(vga, plane, offset, line);
  }
}

// The colour number 0-15 of a pixel in the 640x480 mode: bit n from plane n,
// the most significant bit of a byte the leftmost of its eight pixels.
// A position off the screen reads as 0.
uint8_t colour_number_at(const VgaState& vga, int x, int y);

// The screen of the 640x480 mode as 8-bit red, green, blue, row by row,
// each colour number through the attribute palette and the colour table.
// Fills kRenderRgbBytes; a smaller span gets the pixels that fit.
void render_rgb(const VgaState& vga, std::span<uint8_t> rgb);

}  // namespace korvanta
