// A person's own title picture: any PNG, scaled to fit 640x480 with its
// aspect kept (black bars where it does not fill the screen), dithered to
// the sixteen standard colours and encoded to the exact file size the
// manifest gives. A picture too detailed for that size is tried again with
// ever coarser renderings; when none fits, nothing is made.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/colour_picture.h"

namespace korvanta {

// Pixels of red, green, blue, row after row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// The largest PNG read, so a hostile file cannot ask for gigabytes.
inline constexpr uint64_t kMaxOwnPicturePixels = uint64_t{1} << 26;

// Reads `path` as RGB (transparency composed onto black); nothing, with
// one plain line in `error`, for a file that is no readable PNG or too big.
std::optional<RgbImage> read_png_picture(const std::string& path, std::string& error);

// The renderings tried, finest first. Each mixes standard colours side by
// side where a colour lies between them, so a smooth area keeps its colour
// on average whichever fits.
enum class Rendering : uint8_t {
  kErrorDiffusion,  // Floyd-Steinberg
  kOrdered,         // each pixel its colour's mix, picked by a 4x4 Bayer matrix
  kLines,           // each pixel its colour's mix, picked by its scan line
  kBlocks2,         // blocks of 2x2 pixels, each its average's mix, by scan lines
  kBlocks4,
  kBlocks8,
  kBlocks16,
};
inline constexpr Rendering kRenderings[] = {Rendering::kErrorDiffusion, Rendering::kOrdered, Rendering::kLines,
                                            Rendering::kBlocks2,        Rendering::kBlocks4, Rendering::kBlocks8,
                                            Rendering::kBlocks16};
std::string_view rendering_name(Rendering rendering);

// `image` scaled into the 640x480 screen, centred, in `rendering`.
ColourPicture render_own_picture(const RgbImage& image, Rendering rendering);

struct OwnTitle {
  std::vector<uint8_t> file;  // the title-picture file, exactly the size asked
  ColourPicture picture;      // what it shows
  Rendering rendering{};
  std::string error;  // one plain line when nothing fits
  bool ok() const { return error.empty(); }
};

// The finest rendering of `image` whose file, with `own_name`, can be
// exactly `file_bytes` long, proved by decoding it back.
OwnTitle make_own_title(const RgbImage& image, std::string_view own_name, uint64_t file_bytes);

// Writes what the starter shows of the title-picture `file`: its picture
// through the colour table of a freshly set 16-colour mode, as a 640x480 PNG.
bool write_preview_png(const std::string& path, std::span<const uint8_t> file, std::string& error);

}  // namespace korvanta
