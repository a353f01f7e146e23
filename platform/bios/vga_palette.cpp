/*
 * Fills the emulated VGA's palette and resolves a text colour through it. reset_vga_palette loads
 * registers and table, which text_colour_rgb then follows in that order.
 */
#include "platform/bios/vga_palette.h"

namespace korvanta {

Rgb6 standard_colour(uint8_t entry) {
  auto level = [entry](int primary_bit, int secondary_bit) {
    return static_cast<uint8_t>(((entry >> primary_bit) & 1) * 42 + ((entry >> secondary_bit) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

void reset_vga_palette(VgaState& vga) {
  for (int i = 0; i < 16; ++i) vga.attribute_palette[i] = kStandardAttributePalette[i];
  vga.border = 0;
  for (int entry = 0; entry < 256; ++entry) {
    Rgb6 colour = entry < 64 ? standard_colour(static_cast<uint8_t>(entry)) : Rgb6{0, 0, 0};
    vga.colour_table[entry][0] = colour.red;
    vga.colour_table[entry][1] = colour.green;
    vga.colour_table[entry][2] = colour.blue;
  }
}

Rgb text_colour_rgb(const VgaState& vga, uint8_t colour_number) {
  // The masks keep both lookups in range. Colour 6 goes through register value 20 to (42, 21, 0),
  // shown as (170, 85, 0).
  const uint8_t* entry = vga.colour_table[vga.attribute_palette[colour_number & 0x0F] & 0x3F];
  return {scale_6_to_8(entry[0]), scale_6_to_8(entry[1]), scale_6_to_8(entry[2])};
}

}  // namespace korvanta
