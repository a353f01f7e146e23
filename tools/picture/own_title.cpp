#include "tools/picture/own_title.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/bios/vga_palette.h"
#include "platform/machine/host_files.h"
#include "tools/picture/picture_decoder.h"
#include "tools/picture/picture_encoder.h"

namespace korvanta {
namespace {

struct Colour {
  float red, green, blue;
};

// Index i is the colour number stored in a picture: the attribute palette turns it into a hardware
// colour, whose 6-bit parts are scaled to the 0-255 range of PNG pixels so that nearest() can
// compare the two directly.
const std::array<Colour, 16>& standard_colours() {
  static const std::array<Colour, 16> kColours = [] {
    std::array<Colour, 16> colours{};
    for (size_t i = 0; i < colours.size(); ++i) {
      const Rgb6 six = standard_colour(kStandardAttributePalette[i]);
      colours[i] = {float(scale_6_to_8(six.red)), float(scale_6_to_8(six.green)), float(scale_6_to_8(six.blue))};
    }
    return colours;
  }();
  return kColours;
}

// How much a difference in red, green and blue counts.
struct Weights {
  float red, green, blue;
};
// The eye's sensitivity, so that greys stay greys where a pixel takes its
// nearest colour.
constexpr Weights kEyeWeights{0.30f, 0.59f, 0.11f};
// All alike, where what counts is the average of many pixels: with the
// eye's weights a mix would leave blue up to twice as far off.
constexpr Weights kEvenWeights{1, 1, 1};

uint8_t nearest(const Colour& colour, const Weights& weights = kEyeWeights) {
  uint8_t best = 0;
  float best_distance = 1e30f;
  const auto& colours = standard_colours();
  for (size_t i = 0; i < colours.size(); ++i) {
    const float dr = colour.red - colours[i].red, dg = colour.green - colours[i].green,
                db = colour.blue - colours[i].blue;
    const float distance = weights.red * dr * dr + weights.green * dg * dg + weights.blue * db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// The screen's 640x480 colours before they are brought to the sixteen:
// each screen pixel the average of the picture's pixels under it.
std::vector<Colour> fitted(const RgbImage& image) {
  // Starting from black gives the bars around a picture of another shape.
  std::vector<Colour> screen(size_t{kPictureWidth} * kPictureHeight, Colour{0, 0, 0});
  // The smaller ratio keeps both sides on the screen: 1000x500 gives 0.64, so 640x320 is shown
  // with top = 80.
  const double scale = std::min(double(kPictureWidth) / image.width, double(kPictureHeight) / image.height);
  // The lower bound of 1 keeps a very thin picture visible: 10000x1 scales to a height of 0.064,
  // which would round to no line at all.
  const int shown_width = std::clamp(int(std::lround(image.width * scale)), 1, kPictureWidth);
  const int shown_height = std::clamp(int(std::lround(image.height * scale)), 1, kPictureHeight);
  const int left = (kPictureWidth - shown_width) / 2;
  const int top = (kPictureHeight - shown_height) / 2;
  for (int y = 0; y < shown_height; ++y) {
    const int y0 = int(double(y) * image.height / shown_height);
    // When the picture is enlarged, neighbouring screen lines can map to the same source row.
    // Taking at least one row then repeats it and keeps the count below from being zero.
    const int y1 = std::max(y0 + 1, int(double(y + 1) * image.height / shown_height));
    for (int x = 0; x < shown_width; ++x) {
      const int x0 = int(double(x) * image.width / shown_width);
      const int x1 = std::max(x0 + 1, int(double(x + 1) * image.width / shown_width));
      double sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1 && sy < image.height; ++sy) {
        for (int sx = x0; sx < x1 && sx < image.width; ++sx) {
          const uint8_t* pixel = &image.rgb[(size_t(sy) * image.width + size_t(sx)) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += pixel[c];
        }
      }
      // Matches the number of pixels the two loops above visit, with the same limits at the right
      // and bottom edges.
      const double count = double(std::min(y1, image.height) - y0) * double(std::min(x1, image.width) - x0);
      screen[size_t(top + y) * kPictureWidth + size_t(left + x)] =
          Colour{float(sum[0] / count), float(sum[1] / count), float(sum[2] / count)};
    }
  }
  return screen;
}

// Takes the screen by value because it is also the working store: the error of each pixel is added
// to neighbours not yet visited, so their colours change before they are chosen.
ColourPicture error_diffusion(std::vector<Colour> screen) {
  ColourPicture picture;
  const auto& colours = standard_colours();
  auto spread = [&](int x, int y, const Colour& error, float share) {
    // Shares that would fall off the sides or the bottom are dropped. y needs no lower check, as
    // errors go only to the current line or the next.
    if (x < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
    Colour& pixel = screen[size_t(y) * kPictureWidth + size_t(x)];
    pixel.red += error.red * share;
    pixel.green += error.green * share;
    pixel.blue += error.blue * share;
  };
  for (int y = 0; y < kPictureHeight; ++y) {
    // Serpentine: every other line runs right to left, so no drift builds up.
    const bool leftward = y % 2 == 1;
    const int step = leftward ? -1 : 1;
    for (int i = 0; i < kPictureWidth; ++i) {
      const int x = leftward ? kPictureWidth - 1 - i : i;
      Colour& pixel = screen[size_t(y) * kPictureWidth + size_t(x)];
      const uint8_t chosen = nearest(pixel);
      picture.set(x, y, chosen);
      const Colour error{pixel.red - colours[chosen].red, pixel.green - colours[chosen].green,
                         pixel.blue - colours[chosen].blue};
      // The four shares add up to 16/16. They follow the direction of travel through step, so on a
      // leftward line the 7/16 goes to the left neighbour, which is still to come.
      spread(x + step, y, error, 7.0f / 16);
      spread(x - step, y + 1, error, 3.0f / 16);
      spread(x, y + 1, error, 5.0f / 16);
      spread(x + step, y + 1, error, 1.0f / 16);
    }
  }
  return picture;
}

// The standard colours that `count` pixels side by side show for
// `colour`: the nearest first, then each the nearest to the colour plus
// what the ones before still owe it, so that their average comes as near
// as `count` pixels can. Mostly the two nearest standard colours in the
// right shares; a colour that lies between three of them takes three.
// Sorted by brightness, so that a threshold pattern spreads the dark and
// the light ones evenly.
template <int count>
std::array<uint8_t, count> mix_plan(const Colour& colour) {
  const auto& colours = standard_colours();
  std::array<uint8_t, count> plan{};
  Colour owed{0, 0, 0};
  for (uint8_t& chosen : plan) {
    chosen = nearest(Colour{colour.red + owed.red, colour.green + owed.green, colour.blue + owed.blue}, kEvenWeights);
    owed.red += colour.red - colours[chosen].red;
    owed.green += colour.green - colours[chosen].green;
    owed.blue += colour.blue - colours[chosen].blue;
  }
  auto brightness = [&](uint8_t i) {
    return 0.30f * colours[i].red + 0.59f * colours[i].green + 0.11f * colours[i].blue;
  };
  std::stable_sort(plan.begin(), plan.end(), [&](uint8_t a, uint8_t b) { return brightness(a) < brightness(b); });
  return plan;
}

// Each pixel its colour's mix of sixteen, picked by a 4x4 Bayer matrix:
// every 4x4 square shows a smooth area's colour to a sixteenth.
ColourPicture ordered(const std::vector<Colour>& screen) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  ColourPicture picture;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const auto plan = mix_plan<16>(screen[size_t(y) * kPictureWidth + size_t(x)]);
      picture.set(x, y, plan[kBayer[y % 4][x % 4]]);
    }
  }
  return picture;
}

// Which of a mix of eight scan line `y` shows: the eight lines of every
// eight take them in the order 0, 4, 2, 6, 1, 5, 3, 7, so that any eight
// lines show a smooth area's colour to an eighth. Along a scan line the
// colour changes only where the picture's does, so lines cost hardly more
// bytes than nearest colours, where a pattern across the line would cost
// a code for almost every byte.
int line_rank(int y) {
  static constexpr int kLineOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kLineOrder[y % 8];
}

// Blocks of `size` x `size` pixels, each its average's mix of eight shown
// in lines (see line_rank); a size of 1 is each pixel its own mix.
ColourPicture blocks(const std::vector<Colour>& screen, int size) {
  ColourPicture picture;
  for (int top = 0; top < kPictureHeight; top += size) {
    for (int left = 0; left < kPictureWidth; left += size) {
      Colour sum{0, 0, 0};
      int count = 0;
      for (int y = top; y < std::min(top + size, kPictureHeight); ++y) {
        for (int x = left; x < std::min(left + size, kPictureWidth); ++x) {
          const Colour& pixel = screen[size_t(y) * kPictureWidth + size_t(x)];
          sum.red += pixel.red;
          sum.green += pixel.green;
          sum.blue += pixel.blue;
          ++count;
        }
      }
      const auto plan = mix_plan<8>(Colour{sum.red / float(count), sum.green / float(count), sum.blue / float(count)});
      for (int y = top; y < top + size; ++y) {
        const uint8_t colour = plan[line_rank(y)];
        for (int x = left; x < left + size; ++x) picture.set(x, y, colour);
      }
    }
  }
  return picture;
}

}  // namespace

std::optional<RgbImage> read_png_picture(const std::string& path, std::string& error) {
  // A person's file: a fifo or a device is refused rather than waited on.
  std::string why;
  const int descriptor = open_regular_file(path, why);
  if (descriptor < 0) {
    error = path + ": cannot be read (" + why + ")";
    return std::nullopt;
  }
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fdopen(descriptor, "rb"), std::fclose);
  if (!file) {
    close(descriptor);
    error = path + ": cannot be read";
    return std::nullopt;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    error = path + ": not a PNG picture that can be read (" + image.message + ")";
    png_image_free(&image);
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || uint64_t{image.width} * image.height > kMaxOwnPicturePixels) {
    error = path + ": " + std::to_string(image.width) + "x" + std::to_string(image.height) +
            " pixels; a title picture may have at most " + std::to_string(kMaxOwnPicturePixels) + " pixels";
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGB;
  RgbImage picture;
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  const png_color black{0, 0, 0};
  if (!png_image_finish_read(&image, &black, picture.rgb.data(), 0, nullptr)) {
    error = path + ": the PNG picture is damaged (" + image.message + ")";
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::string_view rendering_name(Rendering rendering) {
  switch (rendering) {
    case Rendering::kErrorDiffusion:
      return "Floyd-Steinberg dithering";
    case Rendering::kOrdered:
      return "ordered dithering";
    case Rendering::kLines:
      return "mixed lines";
    case Rendering::kBlocks2:
      return "blocks of 2x2 pixels";
    case Rendering::kBlocks4:
      return "blocks of 4x4 pixels";
    case Rendering::kBlocks8:
      return "blocks of 8x8 pixels";
    case Rendering::kBlocks16:
      return "blocks of 16x16 pixels";
  }
  return "?";
}

ColourPicture render_own_picture(const RgbImage& image, Rendering rendering) {
  std::vector<Colour> screen = fitted(image);
  switch (rendering) {
    case Rendering::kErrorDiffusion:
      return error_diffusion(std::move(screen));
    case Rendering::kOrdered:
      return ordered(screen);
    case Rendering::kLines:
      return blocks(screen, 1);
    case Rendering::kBlocks2:
      return blocks(screen, 2);
    case Rendering::kBlocks4:
      return blocks(screen, 4);
    case Rendering::kBlocks8:
      return blocks(screen, 8);
    case Rendering::kBlocks16:
      return blocks(screen, 16);
  }
  return ColourPicture{};
}

OwnTitle make_own_title(const RgbImage& image, std::string_view own_name, uint64_t file_bytes) {
  OwnTitle title;
  // Starts at the largest value so the first rendering replaces it. It is updated before the size
  // test, so the error text can name the closest any rendering came.
  uint64_t smallest = ~uint64_t{0};
  for (Rendering rendering : kRenderings) {
    ColourPicture picture = render_own_picture(image, rendering);
    EncodedPicture encoded = encode_title_picture(picture, own_name, file_bytes);
    smallest = std::min(smallest, encoded.minimal_file_bytes);
    if (!encoded.ok()) continue;
    auto vga = std::make_unique<VgaState>();
    const DecodeReport report = decode_title_picture(encoded.file, *vga);
    // A rendering that does not decode to itself is passed over like one that does not fit.
    if (report.stream_bytes != kPictureStreamBytes || report.ends_in_run_code || picture_from_planes(*vga) != picture) {
      continue;
    }
    title.file = std::move(encoded.file);
    title.picture = std::move(picture);
    title.rendering = rendering;
    return title;
  }
  title.error = "too detailed for the " + std::to_string(file_bytes) + " bytes of " + std::string(own_name) +
                " in every rendering down to " + std::string(rendering_name(kRenderings[std::size(kRenderings) - 1])) +
                ": the smallest needs " + std::to_string(smallest) + " bytes";
  return title;
}

bool write_preview_png(const std::string& path, std::span<const uint8_t> file, std::string& error) {
  auto vga = std::make_unique<VgaState>();
  reset_vga_palette(*vga);
  decode_title_picture(file, *vga);
  std::vector<uint8_t> rgb(kRenderRgbBytes);
  render_rgb(*vga, rgb);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kGraphicsWidth;
  image.height = kGraphicsHeight;
  image.format = PNG_FORMAT_RGB;
  // The zeros mean that no conversion to 8 bits is wanted and that rows are packed.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = "cannot write the preview " + path + " (" + image.message + ")";
    return false;
  }
  return true;
}

}  // namespace korvanta
