/*
 * Passes a palette-indexed picture to libsixel and gathers the encoded bytes in a string. The
 * dither object carries the palette and pixel format, the output object the callback that appends
 * to the string.
 */
#include "frontends/sixel/sixel_encoder.h"

#include <sixel.h>

namespace korvanta {
namespace {

int append_to_string(char* data, int size, void* user) {
  static_cast<std::string*>(user)->append(data, static_cast<size_t>(size));
  return size;
}

}  // namespace

std::string encode_sixel(const std::vector<uint8_t>& colour_numbers, int width, int height,
                         const std::array<Rgb, 16>& colours) {
  std::string out;
  unsigned char palette[16 * 3];
  for (size_t i = 0; i < colours.size(); ++i) {
    palette[3 * i] = colours[i].red;
    palette[3 * i + 1] = colours[i].green;
    palette[3 * i + 2] = colours[i].blue;
  }
  sixel_dither_t* dither = nullptr;
  sixel_output_t* output = nullptr;
  if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) return {};
  sixel_dither_set_palette(dither, palette);
  // PAL8 means one palette index per byte, so the colour numbers go in unconverted.
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  if (SIXEL_SUCCEEDED(sixel_output_new(&output, append_to_string, &out, nullptr))) {
    std::vector<uint8_t> pixels = colour_numbers;  // libsixel takes a non-const buffer
    // The callback may have appended part of an image before the failure; callers get an empty
    // string, not a truncated sequence.
    if (SIXEL_FAILED(sixel_encode(pixels.data(), width, height, 0, dither, output))) out.clear();
    sixel_output_unref(output);
  }
  sixel_dither_unref(dither);
  return out;
}

}  // namespace korvanta
