/*
 * Carries port and memory accesses into the machine's VGA state, and turns that state back into
 * pixels. Port writes set the map mask and the colour table; memory writes then copy each byte
 * into the planes the mask enables, so the mask must be set before the bytes are sent. Writes that
 * can alter the picture hold a ScreenWrite while they store. The two readers at the end gather one
 * bit per plane into a colour number and open no ScreenWrite, so they do not themselves guard
 * against a writer at work.
 */
#include "platform/bios/vga.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bios/screen_write.h"
#include "platform/bios/vga_palette.h"

namespace korvanta {
namespace {

constexpr uint8_t kDacValueMask = 0x3F;  // the colour table holds 6 bits
constexpr uint8_t kPortNotKept = 0xFF;
constexpr int kDacComponents = 3;

void write_dac_data(VgaState& vga, uint8_t value) {
  // Drops the top two bits, so FFh is kept as 3Fh.
  vga.dac_write_latch[vga.dac_write_component] = static_cast<uint8_t>(value & kDacValueMask);
  if (++vga.dac_write_component < kDacComponents) return;
  // The entry changes only when its blue arrives, all three at once.
  std::copy_n(vga.dac_write_latch, kDacComponents, vga.colour_table[vga.dac_write_index]);
  vga.dac_write_component = 0;
  ++vga.dac_write_index;  // wraps from 255 to 0 as the 8-bit register does
}

// Reading has its own index and component, so it can be mixed with a half-finished write without
// disturbing the latch.
uint8_t read_dac_data(VgaState& vga) {
  uint8_t value = vga.colour_table[vga.dac_read_index][vga.dac_read_component];
  if (++vga.dac_read_component == kDacComponents) {
    vga.dac_read_component = 0;
    ++vga.dac_read_index;
  }
  return value;
}

}  // namespace

void vga_port_write(Machine& machine, uint16_t port, uint8_t value) {
  VgaState& vga = machine.state().vga;
  switch (port) {
    case kPortSequencerIndex:
    case kPortSequencerData:
      vga_sequencer_write(machine, port, value);
      break;
    case kPortDacReadIndex:
      vga.dac_read_index = value;
      // A new index drops a partly read entry, so the next read starts at red. The write index
      // below does the same for a partly written one.
      vga.dac_read_component = 0;
      break;
    case kPortDacWriteIndex:
      vga.dac_write_index = value;
      vga.dac_write_component = 0;
      break;
    case kPortDacData: {
      // Selecting an index changes nothing on show, so only the data port counts as a screen
      // change.
      ScreenWrite write(machine);
      write_dac_data(vga, value);
      break;
    }
    default:
      break;
  }
}

uint8_t vga_port_read(Machine& machine, uint16_t port) {
  VgaState& vga = machine.state().vga;
  switch (port) {
    case kPortSequencerIndex:
      return vga.sequencer_index;
    case kPortSequencerData:
      return vga.sequencer_index == kSequencerMapMask ? vga.map_mask : kPortNotKept;
    case kPortDacWriteIndex:
      return vga.dac_write_index;
    case kPortDacData:
      return read_dac_data(vga);
    default:
      return kPortNotKept;
  }
}

void vga_memory_write(Machine& machine, uint16_t offset, uint8_t value) {
  ScreenWrite write(machine);
  VgaState& vga = machine.state().vga;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    // A plane whose mask bit is clear keeps its old byte: mask 05h stores into planes 0 and 2.
    if (vga.map_mask & (1 << plane)) vga.planes[plane][offset] = value;
  }
}

void vga_memory_write_line(Machine& machine, uint16_t offset, std::span<const uint8_t> bytes) {
  constexpr auto kSegmentBytes = static_cast<size_t>(kPlaneBytes);
  ScreenWrite write(machine);  // the whole line is one change of the screen
  VgaState& vga = machine.state().vga;
  // More than a segment's bytes: only the last segment's worth stays.
  if (bytes.size() > kSegmentBytes) {
    // Moves the start on by the bytes dropped, so the rest land where they would have. With 10
    // bytes too many and offset 5, writing starts at 15; the cast wraps the sum.
    offset = static_cast<uint16_t>(offset + (bytes.size() - kSegmentBytes));
    bytes = bytes.last(kSegmentBytes);
  }
  // At offset 65530, ten bytes split into 6 up to the end of the segment and 4 from its start.
  const size_t before_wrap = std::min(bytes.size(), kSegmentBytes - offset);
  // A full plane line has a fixed size and goes to the inline copy, which does its own wrapping.
  if (bytes.size() == kPlaneLineBytes) {
    vga_planes_write_line(vga, offset, bytes.first<kPlaneLineBytes>());
    return;
  }
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    if ((vga.map_mask & (1 << plane)) == 0) continue;
    std::memcpy(vga.planes[plane] + offset, bytes.data(), before_wrap);
    // Copies nothing when the bytes fit before the end of the segment.
    std::memcpy(vga.planes[plane], bytes.data() + before_wrap, bytes.size() - before_wrap);
  }
}

uint8_t colour_number_at(const VgaState& vga, int x, int y) {
  if (x < 0 || x >= kGraphicsWidth || y < 0 || y >= kGraphicsHeight) return 0;
  // Pixel (10, 1) lies in byte 80 + 1 = 81, and its shift is 7 - 2 = 5.
  const int offset = y * kPlaneLineBytes + x / 8;
  const int shift = 7 - x % 8;
  uint8_t colour = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) {
    colour = static_cast<uint8_t>(colour | (((vga.planes[plane][offset] >> shift) & 1) << plane));
  }
  return colour;
}

void render_rgb(const VgaState& vga, std::span<uint8_t> rgb) {
  std::array<Rgb, 16> shown;
  // Resolves the 16 colours once, so the pixel loop needs only a table lookup.
  for (uint8_t colour = 0; colour < 16; ++colour) shown[colour] = text_colour_rgb(vga, colour);

  // Rounds down to whole pixels: a span of 10 bytes gets three, and its last byte is left
  // untouched.
  const size_t pixels = std::min<size_t>(rgb.size() / 3, size_t{kGraphicsWidth} * kGraphicsHeight);
  for (size_t pixel = 0; pixel < pixels; ++pixel) {
    // Counting straight through the rows works because a row fills its 80 bytes exactly: pixel 650
    // is byte 81, the same as x = 10 on row 1.
    const size_t offset = pixel / 8;
    const int shift = 7 - static_cast<int>(pixel % 8);
    int colour = 0;
    for (int plane = 0; plane < kPlaneCount; ++plane) colour |= ((vga.planes[plane][offset] >> shift) & 1) << plane;
    const Rgb& c = shown[colour];
    rgb[3 * pixel] = c.red;
    rgb[3 * pixel + 1] = c.green;
    rgb[3 * pixel + 2] = c.blue;
  }
}

}  // namespace korvanta
