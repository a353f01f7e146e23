/*
 * Clips a picture area to the window surface, samples it into a scratch buffer of 32-bit pixels,
 * and lets SDL convert that buffer to the surface's own format. Reading back runs the same
 * conversion the other way. Both hold the surface lock only around the conversion.
 */
#include "frontends/window/surface_blit.h"

#include <algorithm>

namespace korvanta {
namespace {

constexpr Uint32 kImageFormat = SDL_PIXELFORMAT_RGB888;  // 0x00RRGGBB, no alpha

}  // namespace

SDL_Rect blit_scaled(const ScreenImage& image, const PixelArea& area, const ScreenPlace& place, SDL_Surface& surface,
                     std::vector<uint32_t>& scratch) {
  if (image.width <= 0 || place.width <= 0 || place.height <= 0) return {};
  const int scale = place.width / image.width;
  SDL_Rect target{place.x, place.y, place.width, place.height};
  // Only an exact multiple maps an area to whole window pixels. At 640 to 1280 the scale is 2, so
  // area x 8, width 8 lands at place.x + 16, width 16. Otherwise, or with an empty area, the whole
  // place is drawn.
  if (scale >= 1 && place.width == image.width * scale && !area.empty()) {
    target = {place.x + area.x * scale, place.y + area.y * scale, area.width * scale, area.height * scale};
  }
  // Inside the surface only.
  const int left = std::max(target.x, 0), top = std::max(target.y, 0);
  const int right = std::min(target.x + target.w, surface.w), bottom = std::min(target.y + target.h, surface.h);
  if (right <= left || bottom <= top) return {};
  target = {left, top, right - left, bottom - top};

  scratch.resize(static_cast<std::size_t>(target.w) * target.h);
  // No source row is -1, so the first row is always sampled and the copy below never reads before
  // the buffer.
  int built_from = -1;  // the picture row the last built window row came from
  for (int y = 0; y < target.h; ++y) {
    uint32_t* out = &scratch[static_cast<std::size_t>(y) * target.w];
    // Measured from the place, not the clipped target, so clipping does not shift the picture.
    const int source_y = (target.y + y - place.y) * image.height / place.height;
    if (source_y == built_from) {
      std::copy(out - target.w, out, out);
      continue;
    }
    const uint32_t* in = &image.pixels[static_cast<std::size_t>(source_y) * image.width];
    for (int x = 0; x < target.w; ++x) out[x] = in[(target.x + x - place.x) * image.width / place.width];
    built_from = source_y;
  }
  const bool locked = SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) == 0;
  auto* pixels = static_cast<uint8_t*>(surface.pixels) + static_cast<std::size_t>(target.y) * surface.pitch +
                 static_cast<std::size_t>(target.x) * surface.format->BytesPerPixel;
  SDL_ConvertPixels(target.w, target.h, kImageFormat, scratch.data(), target.w * 4, surface.format->format, pixels,
                    surface.pitch);
  if (locked) SDL_UnlockSurface(&surface);
  return target;
}

bool read_surface(SDL_Surface& surface, ScreenImage& image) {
  image.resize(surface.w, surface.h);
  const bool locked = SDL_MUSTLOCK(&surface) && SDL_LockSurface(&surface) == 0;
  const bool read = SDL_ConvertPixels(surface.w, surface.h, surface.format->format, surface.pixels, surface.pitch,
                                      kImageFormat, image.pixels.data(), surface.w * 4) == 0;
  if (locked) SDL_UnlockSurface(&surface);
  // The format leaves the top byte undefined; clearing it gives plain 0x00RRGGBB values.
  for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
  return read;
}

}  // namespace korvanta
