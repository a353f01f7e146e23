// Pictures the own-title tests make for themselves (no image comes from
// outside): a photograph-like one of gradients, waves and grain, a flat one
// of a few areas in standard colours, and a busy one of random standard
// colours in 16x16 blocks, which no rendering can bring to a title's size.
#pragma once

#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace korvanta::test_pictures {

struct Picture {
  int width;
  int height;
  std::vector<uint8_t> rgb;
  void set(int x, int y, uint8_t red, uint8_t green, uint8_t blue) {
    uint8_t* pixel = &rgb[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 3];
    pixel[0] = red;
    pixel[1] = green;
    pixel[2] = blue;
  }
};

inline Picture blank(int width, int height) {
  return {width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 0)};
}

// A small deterministic generator, so every run draws the same grain.
struct Grain {
  uint32_t state = 12345;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

inline uint8_t channel(double value) {
  return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, value))));
}

inline Picture photograph_like(int width = 800, int height = 600) {
  Picture picture = blank(width, height);
  Grain grain;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const double noise = double(grain.next() % 61) - 30;
      picture.set(x, y, channel(200 * u + 40 * std::sin(x * 0.05) + noise),
                  channel(160 * v + 50 * std::sin((x + y) * 0.03) + noise),
                  channel(255 * (1 - u * v) + 30 * std::cos(y * 0.07) + noise));
    }
  }
  return picture;
}

// Blue sky, a yellow sun, a white house and a green field, in the standard
// colours' exact values (00h, 55h, AAh, FFh), 320x240.
inline Picture flat() {
  Picture picture = blank(320, 240);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (y >= 180) {
        picture.set(x, y, 0x00, 0xAA, 0x00);
      } else if ((x - 250) * (x - 250) + (y - 50) * (y - 50) < 900) {
        picture.set(x, y, 0xFF, 0xFF, 0x55);
      } else if (x >= 60 && x < 140 && y >= 110) {
        picture.set(x, y, 0xFF, 0xFF, 0xFF);
      } else {
        picture.set(x, y, 0x00, 0x00, 0xAA);
      }
    }
  }
  return picture;
}

inline Picture busy() {
  static const uint8_t kLevels[4] = {0x00, 0x55, 0xAA, 0xFF};
  Picture picture = blank(640, 480);
  Grain grain;
  for (int top = 0; top < 480; top += 16) {
    for (int left = 0; left < 640; left += 16) {
      // Black, blue, green, ... : one of the eight dark standard colours or their bright forms.
      const uint32_t pick = grain.next();
      const bool bright = (pick & 8) != 0;
      const uint8_t base = bright ? kLevels[1] : 0;
      const uint8_t high = bright ? kLevels[3] : kLevels[2];
      const uint8_t red = (pick & 4) ? high : base, green = (pick & 2) ? high : base, blue = (pick & 1) ? high : base;
      for (int y = top; y < top + 16; ++y) {
        for (int x = left; x < left + 16; ++x) picture.set(x, y, red, green, blue);
      }
    }
  }
  return picture;
}

inline bool write_png(const std::string& path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

}  // namespace korvanta::test_pictures
